#pragma once

#include <optional>
#include <utility>

#include "stages/caption.h"
#include "stages/chain.h"
#include "stages/option_table.h"

namespace morvelin::stages {

// Where 0 and 1 go: v becomes low + (high - low) x v; low > high inverts,
// and so does invert (v becomes 1 - v, before the range).
struct Range {
  bool invert = false;
  std::optional<std::pair<double, double>> range;

  void Declare(OptionTable& table);
  bool Shapes() const { return invert || range; }
  void Describe(Caption& caption) const;
  void Build(Chain& chain) const;

  friend bool operator==(const Range&, const Range&) = default;
};

}  // namespace morvelin::stages
