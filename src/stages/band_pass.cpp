#include "stages/band_pass.h"

#include <cmath>
#include <memory>
#include <string>

#include "audio/band_filtered.h"
#include "envelope/summary_text.h"

namespace morvelin::stages {

void BandPass::Declare(OptionTable& table) {
  AddBand(table,
          {"--band", "LO:HI",
           "only the band from LO to HI Hz of the sound, before\n"
           "it is followed or fitted (0:HI low-pass, LO:max\n"
           "high-pass); the hits stay where they are",
           kFollowGroup},
          band);
}

void BandPass::Describe(Caption& caption) const {
  if (!band) return;
  caption.Add(
      kFollowGroup,
      "band " + envelope::ShortestNumberText(band->low) + ":" +
          (std::isinf(band->high) ? std::string("max") : envelope::ShortestNumberText(band->high)) +
          " Hz");
}

void BandPass::Build(Chain& chain) const {
  if (!band) return;
  chain.AddToEach([this, &chain](audio::ValueStream& sound) {
    return std::make_unique<audio::BandFiltered>(sound, *band, chain.input().name());
  });
}

}  // namespace morvelin::stages
