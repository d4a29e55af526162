#pragma once

#include <cstdint>
#include <span>

#include "value_stream.h"

namespace morvelin::audio {

// A level in decibels between a floor and full scale: v becomes
// (20 log10(v) - floor) / -floor, held to [0, 1], so full scale (1) gives 1,
// the floor and anything quieter 0, silence too.
class Decibels final : public ValueStream {
 public:
  // `level` stays the caller's and outlives the stream; floor_db < 0.
  Decibels(ValueStream& level, double floor_db);

  std::int64_t size() const override { return level_.size(); }
  double rate() const override { return level_.rate(); }
  double silence() const override { return 0; }
  std::size_t Read(std::span<double> into) override;

 private:
  ValueStream& level_;
  double per_neper_;  // 20 / (ln 10 x -floor): the share of the range one neper moves
};

}  // namespace morvelin::audio
