#pragma once

#include <mpg123.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio/kept_error.h"
#include "audio/sound_decoder.h"
#include "envelope/byte_source.h"

namespace morvelin::audio {

// An MP3 decoded with libmpg123 from the input, as gapless players decode
// it: the encoder's delay and padding that the LAME or Xing tag in its first
// frame states are left out (libmpg123's MPG123_GAPLESS). An MP3 without
// that tag that LAME made (it leaves its name in the spare bytes of the
// first frames, as sox's MP3 files have it; tags, ID3 or APE, do not count)
// loses LAME's delay at its start: 576 frames
// of the encoder's and the 529 of a layer III decoder's synthesis; its
// padding, which no tag states, stays at its end (less than one MP3 frame
// of 1152). libsndfile left the delay in (1105 frames: 25 ms at 44.1 kHz).
class Mp3Decoder final : public SoundDecoder {
 public:
  static constexpr std::int64_t kLameDelay = 576 + 529;

  // Decodes the whole sound to count its frames, up to one past the most
  // it may have (libsndfile only estimates them, from the tag or the
  // size), then opens it again at its start. Throws ConversionError naming
  // the input when libmpg123 cannot read it, or when it has fewer frames
  // than the Xing or Info header of its first frame counts (less LAME's
  // delay and padding).
  explicit Mp3Decoder(envelope::ByteSource& input);
  ~Mp3Decoder() override;
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  std::int64_t frames() const override { return frames_; }
  int rate() const override { return static_cast<int>(rate_); }
  int channels() const override { return channels_; }
  int code_bits() const override { return 0; }
  DecodedBlock Read(std::int64_t frames) override;

 private:
  // libmpg123's handle, closed and freed together.
  struct Mpg123Deleter {
    void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
  };

  std::int64_t CountFrames();
  std::int64_t UntaggedDelay(bool lame_named);
  void SkipDelay();
  void Open();
  void AskForFloats();
  void ReadFormat();
  [[noreturn]] void Fail(const std::string& why) const;
  std::size_t Decode(std::size_t frames);

  static Mp3Decoder& Of(void* handle) { return *static_cast<Mp3Decoder*>(handle); }
  static mpg123_ssize_t ReadBytes(void* handle, void* to, std::size_t count);
  static off_t SeekBytes(void* handle, off_t offset, int whence);

  envelope::ByteSource& input_;
  std::vector<float> floats_;
  std::vector<double> samples_;
  std::unique_ptr<mpg123_handle, Mpg123Deleter> handle_;
  KeptError input_error_;
  std::int64_t position_ = 0;
  long rate_ = 0;  // libmpg123's type
  int channels_ = 0;
  std::int64_t frames_ = 0;
  std::int64_t skip_ = 0;
  std::int64_t read_ = 0;
};

}  // namespace morvelin::audio
