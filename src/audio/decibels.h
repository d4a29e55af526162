#pragma once

#include <bit>
#include <cstdint>
#include <numbers>

namespace morvelin::audio {

// A level in decibels between a floor and full scale: v becomes
// (20 log10(v) - floor) / -floor, held to [0, 1], so full scale (1) gives 1,
// the floor and anything quieter 0, silence too. Worked out in single
// precision, within some 2e-6 of the exact value at the highest floor (-1 dB)
// and far closer at the usual ones: about what the envelope's 32-bit floats
// hold.
//
// Inline and without a branch or a call, so that the follower, which gives a
// level for every frame of the sound, takes four at a time in its own loop:
// a call to std::log on every frame costs a good part of what following the
// level costs (bench/README.md).
class DecibelScale {
 public:
  // floor_db < 0.
  explicit DecibelScale(double floor_db)
      : per_neper_(static_cast<float>(20 / (std::numbers::ln10 * -floor_db))),
        per_neper_of_square_(per_neper_ / 2) {}

  // Of a level in [0, 1].
  double OfLevel(double level) const { return Scaled(level, per_neper_); }
  // Of a level's square, which spares a root: 20 log10(sqrt(x)) is
  // 10 log10(x).
  double OfSquare(double square) const { return Scaled(square, per_neper_of_square_); }

 private:
  // (20 log10(v) - floor) / -floor = 1 + ln(v) x 20 / (ln 10 x -floor).
  static double Scaled(double value, float per_neper) {
    // A value below the smallest normal float is far below any floor.
    const auto single = static_cast<float>(value);
    const bool sounds = single > 0x1p-126F;
    const float scaled = 1 + NaturalLog(sounds ? single : 1) * per_neper;
    const float held = scaled > 0 ? (scaled < 1 ? scaled : 1) : 0;
    return sounds ? held : 0;
  }

  // ln(v) for a normal, finite v > 0, within some 2e-7: v = 2^k x m with m
  // in [sqrt(1/2), sqrt(2)), and ln(m) = 2 atanh(s) for s = (m - 1) / (m + 1),
  // |s| < 0.172, by its series to s^9.
  static float NaturalLog(float v) {
    constexpr std::uint32_t kRootHalf = 0x3f3504f3;  // sqrt(1/2)
    constexpr std::uint32_t kOne = 0x3f800000;
    constexpr std::uint32_t kMantissa = 0x007fffff;
    // Moving sqrt(1/2) to 1 carries into the exponent from there on.
    const std::uint32_t moved = std::bit_cast<std::uint32_t>(v) + (kOne - kRootHalf);
    const float m = std::bit_cast<float>((moved & kMantissa) + kRootHalf);
    // The biased exponent as a float, by placing it in a mantissa.
    const float k = std::bit_cast<float>((moved >> 23) | 0x4b000000) - (0x1p23F + 127);
    const float f = m - 1;
    const float s = f / (2 + f);
    const float z = s * s;
    const float series = 1 + z * (1.0F / 3 + z * (1.0F / 5 + z * (1.0F / 7 + z * (1.0F / 9))));
    return k * std::numbers::ln2_v<float> + 2 * s * series;
  }

  float per_neper_;
  float per_neper_of_square_;
};

}  // namespace morvelin::audio
