#pragma once

#include <optional>

#include "envelope/envelope_document.h"
#include "stages/caption.h"
#include "stages/chain.h"
#include "stages/option_table.h"

namespace morvelin::stages {

// How the points are written: reduced to those the others lie near, and the
// envelope's polarity and play mode.
struct Written {
  std::optional<double> reduce;  // tolerance
  envelope::EnvelopeStyle style;

  void Declare(OptionTable& table);
  void Finish(const GivenOptions& given);
  bool Shapes() const { return reduce || style != envelope::EnvelopeStyle{}; }
  void Describe(Caption& caption) const;
  void Build(Chain& /*chain*/) const {}

  friend bool operator==(const Written&, const Written&) = default;
};

// "play mode Curve": how the tracker joins the points, as its envelope
// editor names it.
std::string PlayModeSetting(const envelope::EnvelopeStyle& style);

}  // namespace morvelin::stages
