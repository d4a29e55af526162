#include <chrono>

#include "envelope/sinks.h"

namespace morvelin::envelope {

std::optional<std::int64_t> SteadyClockCounter::QueryFrequency() {
  using Period = std::chrono::steady_clock::period;
  return Period::den / Period::num;
}

std::int64_t SteadyClockCounter::QueryTicks() {
  return std::chrono::steady_clock::now().time_since_epoch().count();
}

}  // namespace morvelin::envelope
