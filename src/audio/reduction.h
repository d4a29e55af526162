#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace morvelin::audio {

// An envelope point: its time in points from the document's start, and its
// value as it is written (the tracker keeps values as 32-bit floats).
struct EnvelopePoint {
  std::int64_t index = 0;
  float value = 0;

  friend bool operator==(const EnvelopePoint&, const EnvelopePoint&) = default;
};

// Drops points while the straight line between the kept ones passes within
// the tolerance of every dropped point, reading the points once, front to
// back, and holding only three of them: the last kept point, the furthest
// point the line from it may still end at, and the range of slopes that
// line may have without leaving any point between them.
//
// Greedy, not the fewest points possible. The first and the last point are
// always kept. The check is made on the float values, exactly as written;
// the tolerance is narrowed by 1e-9 so that the rounding of the slopes in
// double precision cannot take a dropped point beyond it.
class Reduction {
 public:
  // 0 < tolerance < 1.
  explicit Reduction(double tolerance);

  // Takes the next point (indices rising); returns the point it now knows
  // to keep, if any.
  std::optional<EnvelopePoint> Add(EnvelopePoint point);
  // After the last point: returns it, unless it was already returned.
  std::optional<EnvelopePoint> Finish();

 private:
  bool Fits(EnvelopePoint end, double& low, double& high) const;

  double tolerance_;
  std::optional<EnvelopePoint> kept_;
  std::optional<EnvelopePoint> candidate_;
  double low_ = -std::numeric_limits<double>::infinity();
  double high_ = std::numeric_limits<double>::infinity();
};

}  // namespace morvelin::audio
