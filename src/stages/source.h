#pragma once

#include <optional>

#include "stages/caption.h"
#include "stages/chain.h"
#include "stages/option_table.h"

namespace morvelin::stages {

// The most frames a second --rate gives undecoded bytes: far beyond any
// sound's, and low enough that every time in frames stays a small number.
inline constexpr double kHighestByteRate = 1'000'000;

// What INPUT holds: a sound file decoded (one channel, or all averaged, or
// linked for a follower), or bytes at a rate.
struct Source {
  bool decode = false;
  bool raw = false;            // bytes, even where they begin like a sound file
  std::optional<int> channel;  // from 1; none takes them all
  double rate = 22050;         // frames per second of undecoded bytes

  void Declare(OptionTable& table);
  bool Shapes() const { return decode; }
  void Describe(Caption& caption) const;
  void Build(Chain& chain) const;

  friend bool operator==(const Source&, const Source&) = default;
};

}  // namespace morvelin::stages
