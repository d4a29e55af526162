#pragma once

#include <cstdint>
#include <span>

#include "audio/value_stream.h"

namespace morvelin::audio {

// Values moved into the part of the parameter's range the user wants: v
// becomes at_zero + (at_one - at_zero) x v, so 0 goes to `at_zero` and 1 to
// `at_one`. at_zero > at_one turns the envelope upside down (1 - v for 1
// and 0). Both lie in [0, 1], so the values stay there.
class Ranged final : public ValueStream {
 public:
  // `source` stays the caller's and outlives the stream.
  Ranged(ValueStream& source, double at_zero, double at_one);

  std::int64_t size() const override { return source_.size(); }
  double rate() const override { return source_.rate(); }
  double silence() const override { return Map(source_.silence()); }
  std::size_t Read(std::span<double> into) override;

 private:
  double Map(double value) const { return at_zero_ + (at_one_ - at_zero_) * value; }

  ValueStream& source_;
  double at_zero_;
  double at_one_;
};

}  // namespace morvelin::audio
