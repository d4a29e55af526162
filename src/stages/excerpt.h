#pragma once

#include <optional>

#include "stages/caption.h"
#include "stages/chain.h"
#include "stages/option_table.h"

namespace morvelin::stages {

// The latest time --start and --end take, in seconds: beyond any sound (11.5
// days), and early enough that its frame counts stay small at any rate.
inline constexpr double kLatestSeconds = 1'000'000;

// The part of the sound converted, in seconds: from start to end (to the
// sound's end where none).
struct Excerpt {
  double start_seconds = 0;
  std::optional<double> end_seconds;

  void Declare(OptionTable& table);
  void Finish(const GivenOptions& given);
  bool Shapes() const { return start_seconds > 0 || end_seconds; }
  void Describe(Caption& caption) const;
  void Build(Chain& chain) const;

  friend bool operator==(const Excerpt&, const Excerpt&) = default;
};

}  // namespace morvelin::stages
