#pragma once

#include <limits>

namespace morvelin::audio {

// The frequencies a band filter passes, in Hz: 0 for `low` is no high-pass,
// infinity for `high` no low-pass.
struct Band {
  double low = 0;
  double high = std::numeric_limits<double>::infinity();
  friend bool operator==(const Band&, const Band&) = default;
};

}  // namespace morvelin::audio
