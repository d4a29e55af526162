#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace morvelin::audio {

// A sound, or a curve drawn from it, as envelope values in [0, 1], one per
// frame, read front to back. How many there are is known before the first is
// read: an envelope's header counts its points.
class ValueStream {
 public:
  virtual ~ValueStream() = default;
  // How many values the stream gives in all.
  virtual std::int64_t size() const = 0;
  // Values per second.
  virtual double rate() const = 0;
  // The value that stands for silence: a waveform's zero sample, 0.5 or,
  // for an integer encoding whose zero code lies half a step above the
  // middle of its codes, just above; 0 for an amplitude.
  virtual double silence() const = 0;
  // Fills `into` from where the last read ended and returns how many values
  // it gave; less than asked only at the end, and nothing there. Throws
  // ConversionError when the input cannot be read.
  virtual std::size_t Read(std::span<double> into) = 0;
};

// `value` held to [0, 1]; not-a-number gives 0.
inline double ClampToUnit(double value) {
  if (!(value > 0)) return 0;
  return value < 1 ? value : 1;
}

}  // namespace morvelin::audio
