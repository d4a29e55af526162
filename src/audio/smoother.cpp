#include "audio/smoother.h"

#include <cmath>
#include <cstdint>

namespace morvelin::audio {
namespace {

double KeptPerFrame(double seconds, double rate) {
  return seconds > 0 ? std::exp(-1 / (seconds * rate)) : 0;
}

// Frames in `seconds` at `rate`, held below what a frame count can hold: a
// hold longer than any sound is as good as one that never ends.
std::int64_t FramesIn(double seconds, double rate) {
  const double frames = seconds * rate;
  constexpr double kMost = 0x1p62;
  return frames < kMost ? std::llround(frames) : static_cast<std::int64_t>(kMost);
}

}  // namespace

Smoother::Smoother(const Smoothing& smoothing, double rate)
    : attack_keeps_(KeptPerFrame(smoothing.attack_seconds, rate)),
      release_keeps_(KeptPerFrame(smoothing.release_seconds, rate)),
      attack_takes_(1 - attack_keeps_),
      release_takes_(1 - release_keeps_),
      hold_frames_(FramesIn(smoothing.hold_seconds, rate)) {}

}  // namespace morvelin::audio
