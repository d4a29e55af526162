#include "audio/reduction.h"

#include <algorithm>
#include <utility>

namespace morvelin::audio {
namespace {

constexpr double kRoundingMargin = 1e-9;

}  // namespace

Reduction::Reduction(double tolerance) : tolerance_(tolerance - kRoundingMargin) {}

// Whether the line from the kept point to `end` passes within the tolerance
// of every point between them, given the slopes [low, high] that the points
// before the candidate allow; on return the range also holds the candidate's
// own bound.
bool Reduction::Fits(EnvelopePoint end, double& low, double& high) const {
  const double origin = kept_->value;
  const auto run = static_cast<double>(candidate_->index - kept_->index);
  low = std::max(low, (candidate_->value - tolerance_ - origin) / run);
  high = std::min(high, (candidate_->value + tolerance_ - origin) / run);
  const double slope = (end.value - origin) / static_cast<double>(end.index - kept_->index);
  return low <= slope && slope <= high;
}

std::optional<EnvelopePoint> Reduction::Add(EnvelopePoint point) {
  if (!kept_) {
    kept_ = point;
    return point;
  }
  if (!candidate_) {
    candidate_ = point;
    return std::nullopt;
  }
  double low = low_;
  double high = high_;
  if (tolerance_ > 0 && Fits(point, low, high)) {
    low_ = low;
    high_ = high;
    candidate_ = point;
    return std::nullopt;
  }
  kept_ = std::exchange(candidate_, point);
  low_ = -std::numeric_limits<double>::infinity();
  high_ = std::numeric_limits<double>::infinity();
  return kept_;
}

std::optional<EnvelopePoint> Reduction::Finish() { return std::exchange(candidate_, std::nullopt); }

}  // namespace morvelin::audio
