#pragma once

#include "stages/caption.h"
#include "stages/chain.h"
#include "stages/option_table.h"

namespace morvelin::stages {

// The values scaled so that the loudest point is 1, or the largest swing
// about the silence reaches 0 or 1; silence, and a sound whose loudest point
// is below -60 dBFS, stay as they are. It needs the loudest point before the
// first is written, so it holds the fitted points, which are few.
struct Normalize {
  bool normalize = false;

  void Declare(OptionTable& table);
  bool Shapes() const { return normalize; }
  void Describe(Caption& caption) const;
  void Build(Chain& chain) const;

  friend bool operator==(const Normalize&, const Normalize&) = default;
};

}  // namespace morvelin::stages
