#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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
  // Moves past the next `count` values, as many reads would, and returns
  // how many it passed: fewer only at the end. A stream that can go there
  // without making them (a sound file that seeks) overrides it.
  virtual std::int64_t Skip(std::int64_t count) {
    std::vector<double> dropped(static_cast<std::size_t>(std::min<std::int64_t>(count, 4096)));
    std::int64_t skipped = 0;
    while (skipped < count) {
      const auto want = static_cast<std::size_t>(
          std::min<std::int64_t>(count - skipped, static_cast<std::int64_t>(dropped.size())));
      const std::size_t got = Read(std::span(dropped).first(want));
      if (got == 0) break;
      skipped += static_cast<std::int64_t>(got);
    }
    return skipped;
  }
};

// `value` held to [0, 1]; not-a-number gives 0.
inline double ClampToUnit(double value) {
  if (!(value > 0)) return 0;
  return value < 1 ? value : 1;
}

}  // namespace morvelin::audio
