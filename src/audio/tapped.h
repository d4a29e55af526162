#pragma once

#include <cstdint>
#include <span>

#include "audio/value_stream.h"

namespace morvelin::audio {

// Sees the values of a stream as they are read, each placed on the points of
// the envelope the stream is fitted to, as Resampled places them: value i of
// n fitted to p points stands at point position i x p / n.
class SourceWatcher {
 public:
  virtual ~SourceWatcher() = default;
  // Before any value: the values stand over `points` points in all and last
  // `seconds`.
  virtual void Spread(std::int64_t points, double seconds) = 0;
  // The next values: the first at point position `first`, each next one
  // `step` further.
  virtual void Values(double first, double step, std::span<const double> values) = 0;
};

// A stream passed on unchanged, its values shown to a watcher as they go
// by, so that the watcher sees them without their being read twice.
class Tapped final : public ValueStream {
 public:
  // `source` and `watcher` stay the caller's and outlive the stream; the
  // values are fitted to `points` (>= 1) after it.
  Tapped(ValueStream& source, std::int64_t points, SourceWatcher& watcher);

  std::int64_t size() const override { return source_.size(); }
  double rate() const override { return source_.rate(); }
  double silence() const override { return source_.silence(); }
  std::size_t Read(std::span<double> into) override;

 private:
  ValueStream& source_;
  SourceWatcher& watcher_;
  double step_;
  std::int64_t next_ = 0;
};

}  // namespace morvelin::audio
