#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "audio/kept_error.h"
#include "audio/sound_decoder.h"
#include "envelope/byte_source.h"

namespace morvelin::audio {

// A sound file decoded by libsndfile, which reads the input through
// callbacks.
class SndfileDecoder final : public SoundDecoder {
 public:
  // Reads the header of `input`, from its start. Throws ConversionError
  // naming the input when libsndfile cannot read it.
  explicit SndfileDecoder(envelope::ByteSource& input);
  ~SndfileDecoder() override;
  SndfileDecoder(const SndfileDecoder&) = delete;
  SndfileDecoder& operator=(const SndfileDecoder&) = delete;

  // Whether libsndfile found MPEG audio, of which it only estimates the
  // frames and leaves the encoder's delay in: the MP3 decoder takes it.
  bool mpeg() const;
  // Counts the frames where libsndfile does not know the sound's length (of
  // a sound cut short, and of every FLAC, whose stated total is checked
  // against them), and otherwise holds it to the length a container's
  // header declares (sound_header.h): throws ConversionError naming the
  // input when the bytes there are hold fewer frames, or when a FLAC's
  // frames are not its total.
  void FindLength();
  // Whether FindLength counted the frames.
  bool counted() const { return counted_; }

  std::int64_t frames() const override { return info_.frames; }
  int rate() const override { return info_.samplerate; }
  int channels() const override { return info_.channels; }
  int code_bits() const override;
  DecodedBlock Read(std::int64_t frames) override;
  bool SkipTo(std::int64_t frame) override;

 private:
  struct FileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
  };

  void Open();
  void CheckDeclaredLength();
  sf_count_t CountFrames();

  static SndfileDecoder& Of(void* user) { return *static_cast<SndfileDecoder*>(user); }
  static sf_count_t Length(void* user);
  static sf_count_t Seek(sf_count_t offset, int whence, void* user);
  static sf_count_t ReadBytes(void* to, sf_count_t count, void* user);
  static sf_count_t WriteBytes(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t Tell(void* user) { return Of(user).position_; }

  envelope::ByteSource& input_;
  KeptError input_error_;
  sf_count_t position_ = 0;
  // Bytes that libsndfile is told otherwise than the file has them.
  std::vector<std::pair<sf_count_t, std::uint8_t>> overrides_;
  // The frames a FLAC's header states, which libsndfile is told are open.
  std::optional<std::int64_t> stated_frames_;
  SF_INFO info_{};
  std::unique_ptr<SNDFILE, FileCloser> file_;
  bool counted_ = false;
  sf_count_t read_ = 0;
  std::vector<int> codes_;
  std::vector<double> samples_;
};

}  // namespace morvelin::audio
