#pragma once

#include <optional>

#include "audio/band.h"
#include "stages/caption.h"
#include "stages/chain.h"
#include "stages/option_table.h"

namespace morvelin::stages {

// Only a band of the sound's frequencies, before it is followed or fitted.
struct BandPass {
  std::optional<audio::Band> band;

  void Declare(OptionTable& table);
  bool Shapes() const { return band.has_value(); }
  void Describe(Caption& caption) const;
  void Build(Chain& chain) const;

  friend bool operator==(const BandPass&, const BandPass&) = default;
};

}  // namespace morvelin::stages
