#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "audio/value_stream.h"
#include "envelope/byte_source.h"

namespace morvelin::audio {

// How the channels of a frame make one value: their mean (a waveform), or
// for a level, the largest of their magnitudes or their power (the root of
// their mean square), which channels in opposite phase cannot cancel.
enum class ChannelLink { kMean, kMax, kPower };

// A sound file that libsndfile can read (WAV, AIFF, FLAC, Ogg Vorbis, VOC,
// AU and the rest of its formats; MP3 decoded gapless with libmpg123),
// decoded from an input of the file layer: one value per frame. Integer encodings map their lowest
// code to 0 and their highest to 1, so an 8-bit unsigned sample b gives b / 255; other encodings
// give (s + 1) / 2 of their sample s in [-1, 1], held to [0, 1], and take a sample that is not a
// number as silence (0). The frame's channels are averaged, or one of them is taken; or, linked by
// their largest magnitude or their power m, the frame is given as the negative sample -m (the code
// -m of an integer encoding): its magnitude is the channels' level, its sign and shape are lost.
class DecodedValues final : public ValueStream {
 public:
  // Reads the header of `input`, which stays the caller's and outlives the
  // stream. `channel` (from 1) picks one channel; none takes them all,
  // made one by `link`.
  // Throws ConversionError naming the input when it is empty, when
  // libsndfile cannot read it, when it has no such channel or no frame at
  // all, or when it ends before the length its header declares.
  DecodedValues(envelope::ByteSource& input, std::optional<int> channel,
                ChannelLink link = ChannelLink::kMean);
  ~DecodedValues() override;
  DecodedValues(const DecodedValues&) = delete;
  DecodedValues& operator=(const DecodedValues&) = delete;

  std::int64_t size() const override;
  double rate() const override;
  // The value of a zero sample.
  double silence() const override;
  std::size_t Read(std::span<double> into) override;
  // Seeks where the sound file allows it.
  std::int64_t Skip(std::int64_t count) override;

  int channels() const;
  // How many of the samples read so far (of the channel taken, or of all
  // that are averaged) were not a number.
  std::int64_t not_a_number_samples() const;

 private:
  class Decoder;
  std::unique_ptr<Decoder> decoder_;
};

}  // namespace morvelin::audio
