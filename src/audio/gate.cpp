#include "audio/gate.h"

namespace morvelin::audio {

Gate::Gate(ValueStream& level, double open, double close, const Smoothing& smoothing)
    : level_(level), open_(open), close_(close) {
  if (smoothing.any()) smoother_.emplace(smoothing, level.rate());
}

std::size_t Gate::Read(std::span<double> into) {
  const std::size_t got = level_.Read(into);
  for (double& value : into.first(got)) {
    is_open_ = is_open_ ? !(value < close_) : value > open_;
    const double gated = is_open_ ? 1 : 0;
    value = smoother_ ? smoother_->Next(gated) : gated;
  }
  return got;
}

}  // namespace morvelin::audio
