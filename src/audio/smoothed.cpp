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
      hold_frames_(std::llround(hold_seconds * level.rate())) {}

std::size_t Smoothed::Read(std::span<double> into) {
  const std::size_t got = level_.Read(into);
  for (double& value : into.first(got)) {
    const double level = value;
    if (!started_) {
      // The level before the sound is taken to be its first: no attack
      // from silence at the very start.
      output_ = level;
      started_ = true;
    } else if (level >= output_) {
      output_ = level + attack_keeps_ * (output_ - level);
      frames_below_ = 0;
    } else if (++frames_below_ > hold_frames_) {
      output_ = level + release_keeps_ * (output_ - level);
    }
    value = output_;
  }
  return got;
}

}  // namespace morvelin::audio
