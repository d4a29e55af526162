#pragma once

#include <cstdint>
#include <span>

#include "value_stream.h"

namespace morvelin::audio {

// A followed level smoothed as envelope followers do: while the level rises
// the output moves toward it with the attack's time constant, while it falls
// with the release's, and the release begins only once the level has stayed
// below the output for the hold time. A time constant T takes a step 63 %
// (1 - 1/e) of the way in T; 0 follows at once.
class Smoothed final : public ValueStream {
 public:
  // `level` stays the caller's and outlives the stream; times in seconds,
  // each >= 0.
  Smoothed(ValueStream& level, double attack_seconds, double release_seconds, double hold_seconds);

  std::int64_t size() const override { return level_.size(); }
  double rate() const override { return level_.rate(); }
  double silence() const override { return level_.silence(); }
  std::size_t Read(std::span<double> into) override;

 private:
  ValueStream& level_;
  // The share of the distance that remains after one frame: exp(-1 / (T x
  // rate)), 0 for T = 0.
  double attack_keeps_;
  double release_keeps_;
  double attack_takes_;  // 1 - attack_keeps_
  double release_takes_;
  std::int64_t hold_frames_;
  std::int64_t frames_below_ = 0;  // since the level last reached the output
  bool started_ = false;
  double output_ = 0;
};

}  // namespace morvelin::audio
