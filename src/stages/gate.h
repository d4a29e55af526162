#pragma once

#include <optional>
#include <utility>

#include "stages/caption.h"
#include "stages/chain.h"
#include "stages/option_table.h"

namespace morvelin::stages {

// A gate on the followed level: 1 while open, 0 while closed, or with a
// floor the level while open and the floor while closed. It works on
// the fitted points, so that its 0 and 1 stay exact (fitting would ring at
// its edges), and takes over the follower's smoothing: attack, release and
// hold shape the gate's output, not the level it judges.
struct Gate {
  // Opens above the first level, closes below the second.
  std::optional<std::pair<double, double>> levels;
  // What it gives while closed, passing the level while open; none for 0
  // and 1.
  std::optional<double> floor;

  void Declare(OptionTable& table);
  bool Shapes() const { return levels.has_value(); }
  void Describe(Caption& caption) const;
  void Build(Chain& chain) const;

  friend bool operator==(const Gate&, const Gate&) = default;
};

}  // namespace morvelin::stages
