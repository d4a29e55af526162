#include "decibels.h"

#include <cmath>
#include <numbers>

namespace morvelin::audio {

Decibels::Decibels(ValueStream& level, double floor_db)
    : level_(level), per_neper_(20 / (std::numbers::ln10 * -floor_db)) {}

// (20 log10(v) - floor) / -floor = 1 + ln(v) x 20 / (ln 10 x -floor): one
// natural logarithm a value. ln(0) is minus infinity, held to 0.
std::size_t Decibels::Read(std::span<double> into) {
  const std::size_t got = level_.Read(into);
  for (double& value : into.first(got)) value = ClampToUnit(1 + std::log(value) * per_neper_);
  return got;
}

}  // namespace morvelin::audio
