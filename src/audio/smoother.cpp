#include "smoother.h"

#include <cmath>

namespace morvelin::audio {
namespace {

double KeptPerFrame(double seconds, double rate) {
  return seconds > 0 ? std::exp(-1 / (seconds * rate)) : 0;
}

}  // namespace

Smoother::Smoother(const Smoothing& smoothing, double rate)
    : attack_keeps_(KeptPerFrame(smoothing.attack_seconds, rate)),
      release_keeps_(KeptPerFrame(smoothing.release_seconds, rate)),
      attack_takes_(1 - attack_keeps_),
      release_takes_(1 - release_keeps_),
      hold_frames_(std::llround(smoothing.hold_seconds * rate)) {}

}  // namespace morvelin::audio
