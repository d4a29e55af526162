#include "stages/range.h"

#include <memory>

#include "audio/ranged.h"
#include "envelope/summary_text.h"

namespace morvelin::stages {

void Range::Declare(OptionTable& table) {
  table.Flag({"--invert", nullptr, "turn the envelope upside down: v becomes 1 - v", kShapeGroup},
             invert);
  AddRange(table,
           {"--range", "LO:HI",
            "put 0 at LO and 1 at HI (each 0 to 1): v becomes\n"
            "LO + (HI - LO) x v; LO above HI inverts too",
            kShapeGroup},
           range);
}

void Range::Describe(Caption& caption) const {
  if (invert) caption.Add(kShapeGroup, "inverted");
  if (range) {
    caption.Add(kShapeGroup, "range " + envelope::ShortestNumberText(range->first) + ":" +
                                 envelope::ShortestNumberText(range->second));
  }
}

void Range::Build(Chain& chain) const {
  if (!Shapes()) return;
  auto [at_zero, at_one] = range.value_or(std::pair(0.0, 1.0));
  if (invert) std::swap(at_zero, at_one);
  chain.Add(std::make_unique<audio::Ranged>(chain.last(), at_zero, at_one));
}

}  // namespace morvelin::stages
