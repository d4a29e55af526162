#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "audio/value_stream.h"
#include "envelope/byte_source.h"

namespace morvelin::audio {

// The bytes of an undecoded input as a waveform, as the window reads them:
// each byte b is one frame of value b / 255. They are taken as 8-bit
// unsigned samples, whose silence is 128.
class ByteValues final : public ValueStream {
 public:
  // `input` stays the caller's and outlives the stream; `rate` is the
  // frames per second the bytes are taken to have. Throws ConversionError
  // for an empty input, one beyond kLargestSampleFileBytes, and one that
  // ends before its size while it is read.
  ByteValues(envelope::ByteSource& input, double rate);

  std::int64_t size() const override { return input_.size(); }
  double rate() const override { return rate_; }
  double silence() const override { return 128 / 255.0; }
  std::size_t Read(std::span<double> into) override;

 private:
  envelope::ByteSource& input_;
  double rate_;
  std::unique_ptr<std::uint8_t[]> bytes_;
};

}  // namespace morvelin::audio
