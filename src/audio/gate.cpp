#include "audio/gate.h"

namespace morvelin::audio {

Gate::Gate(ValueStream& level, double open, double close, const Smoothing& smoothing,
           std::optional<double> floor)
    : level_(level), open_(open), close_(close), floor_(floor) {
  if (smoothing.any()) smoother_.emplace(smoothing, level.rate());
}

std::size_t Gate::Read(std::span<double> into) {
  const std::size_t got = level_.Read(into);
  for (double& value : into.first(got)) {
    is_open_ = is_open_ ? !(value < close_) : value > open_;
    const double gated = is_open_ ? 1 : 0;
    const double gain = smoother_ ? smoother_->Next(gated) : gated;
    // Weighted so that a gain of exactly 1 or 0 gives the level or the floor
    // exactly.
    value = floor_ ? gain * value + (1 - gain) * *floor_ : gain;
  }
  return got;
}

}  // namespace morvelin::audio
