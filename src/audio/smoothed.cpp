#include "smoothed.h"

#include <cmath>

namespace morvelin::audio {
namespace {

double KeptPerFrame(double seconds, double rate) {
  return seconds > 0 ? std::exp(-1 / (seconds * rate)) : 0;
}

}  // namespace

Smoothed::Smoothed(ValueStream& level, double attack_seconds, double release_seconds,
                   double hold_seconds)
    : level_(level),
      attack_keeps_(KeptPerFrame(attack_seconds, level.rate())),
      release_keeps_(KeptPerFrame(release_seconds, level.rate())),
      attack_takes_(1 - attack_keeps_),
      release_takes_(1 - release_keeps_),
      hold_frames_(std::llround(hold_seconds * level.rate())) {}

std::size_t Smoothed::Read(std::span<double> into) {
  const std::size_t got = level_.Read(into);
  if (got == 0) return 0;
  if (!started_) {
    // The level before the sound is taken to be its first: no attack from
    // silence at the very start.
    output_ = into[0];
    started_ = true;
  }
  // Without branches: a level that wavers around the output would have the
  // processor guess wrong at every other frame.
  double output = output_;
  std::int64_t frames_below = frames_below_;
  for (double& value : into.first(got)) {
    const double level = value;
    // (1 - k) x level + k x output: the level's share is worked out apart
    // from the previous output, which each frame has to wait for.
    const double attacked = attack_takes_ * level + attack_keeps_ * output;
    const double released = release_takes_ * level + release_keeps_ * output;
    const bool rising = output <= level;
    frames_below = rising ? 0 : frames_below + 1;
    output = rising ? attacked : frames_below > hold_frames_ ? released : output;
    value = output;
  }
  output_ = output;
  frames_below_ = frames_below;
  return got;
}

}  // namespace morvelin::audio
