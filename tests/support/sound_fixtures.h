#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "audio/value_stream.h"

namespace morvelin::test_support {

// Known signals, written as sound files by libsndfile's own writer, so that
// no audio file is stored with the tests.
struct SoundFormat {
  int format;  // SF_FORMAT_WAV | SF_FORMAT_PCM_16, say
  int rate;
  int channels;
};

// `sample(frame, channel)` in [-1, 1], as libsndfile takes doubles.
std::vector<std::uint8_t> WriteSound(
    SoundFormat format, std::int64_t frames,
    const std::function<double(std::int64_t frame, int channel)>& sample);

// Integer codes in the top bits of an int, as libsndfile takes ints: an 8-bit
// code c is c << 24.
std::vector<std::uint8_t> WriteSoundCodes(
    SoundFormat format, std::int64_t frames,
    const std::function<std::int32_t(std::int64_t frame, int channel)>& code);

// Mono MP3 at 44.1 kHz, as libsndfile's own encoder writes it (with a LAME
// tag); none where this build of libsndfile cannot write MP3.
std::optional<SoundFormat> Mp3Format();

// The frames libsndfile decodes from `sound`, read to the end whatever its
// header says, the channels averaged.
std::vector<double> DecodeSound(const std::vector<std::uint8_t>& sound);

// amplitude * sin(2 pi frequency t + phase) at frame / rate.
inline double Sine(double amplitude, double frequency, double rate, std::int64_t frame,
                   double phase = 0) {
  return amplitude *
         std::sin(2 * std::numbers::pi * frequency * static_cast<double>(frame) / rate + phase);
}

// Values held in memory, handed out in reads of at most `largest_read`, so
// that a reader's handling of short reads shows.
class VectorValues final : public audio::ValueStream {
 public:
  VectorValues(std::vector<double> values, double rate, double silence = 0.5,
               std::size_t largest_read = 1000)
      : values_(std::move(values)), rate_(rate), silence_(silence), largest_read_(largest_read) {}

  std::int64_t size() const override { return static_cast<std::int64_t>(values_.size()); }
  double rate() const override { return rate_; }
  double silence() const override { return silence_; }
  std::size_t Read(std::span<double> into) override {
    const std::size_t count = std::min({into.size(), values_.size() - next_, largest_read_});
    std::copy_n(values_.begin() + static_cast<std::ptrdiff_t>(next_), count, into.begin());
    next_ += count;
    return count;
  }

 private:
  std::vector<double> values_;
  double rate_;
  double silence_;
  std::size_t largest_read_;
  std::size_t next_ = 0;
};

// Every value of `stream`, read in blocks of `block`.
std::vector<double> ReadAll(audio::ValueStream& stream, std::size_t block = 777);

}  // namespace morvelin::test_support
