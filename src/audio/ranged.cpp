#include "audio/ranged.h"

namespace morvelin::audio {

Ranged::Ranged(ValueStream& source, double at_zero, double at_one)
    : source_(source), at_zero_(at_zero), at_one_(at_one) {}

std::size_t Ranged::Read(std::span<double> into) {
  const std::size_t got = source_.Read(into);
  for (double& value : into.first(got)) value = Map(value);
  return got;
}

}  // namespace morvelin::audio
