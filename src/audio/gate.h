#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "audio/smoother.h"
#include "audio/value_stream.h"

namespace morvelin::audio {

// A gate on a level: 1 while open, 0 while closed; or, given a floor, the
// level itself while open and the floor while closed, as a noise gate passes
// a sound. Closed at the start, it opens where the level rises above `open`
// and closes where it falls below `close` (<= open); between the two it
// stays as it is, so a level that wavers about one threshold does not make
// it chatter. Its 0 and 1 are then shaped as a gate's controls do:
// `smoothing`'s attack fades it in, its hold keeps it open that long after
// it closes, its release fades it out. With a floor that shaped 0 to 1 is a
// gain g, the level's share against the floor's: g x level + (1 - g) x
// floor.
class Gate final : public ValueStream {
 public:
  // `level` stays the caller's and outlives the stream; 0 <= close <= open
  // <= 1, 0 <= floor <= 1.
  Gate(ValueStream& level, double open, double close, const Smoothing& smoothing = {},
       std::optional<double> floor = std::nullopt);

  std::int64_t size() const override { return level_.size(); }
  double rate() const override { return level_.rate(); }
  double silence() const override { return floor_.value_or(0); }
  std::size_t Read(std::span<double> into) override;

 private:
  ValueStream& level_;
  double open_;
  double close_;
  std::optional<double> floor_;
  bool is_open_ = false;
  std::optional<Smoother> smoother_;
};

}  // namespace morvelin::audio
