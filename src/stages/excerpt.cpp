#include "stages/excerpt.h"

#include <memory>
#include <string>

#include "audio/excerpt.h"
#include "envelope/summary_text.h"

namespace morvelin::stages {

void Excerpt::Declare(OptionTable& table) {
  AddNumber(table,
            {"--start", "T",
             "convert the sound from T seconds on; --lines,\n"
             "--tempo and --split count from there",
             kFollowGroup},
            NumberFrom(0, kLatestSeconds), start_seconds);
  AddNumber(table,
            {"--end", "T", "convert the sound up to T seconds (after --start)", kFollowGroup},
            NumberAbove(0, kLatestSeconds), end_seconds);
}

void Excerpt::Finish(const GivenOptions& /*given*/) {
  if (end_seconds && *end_seconds <= start_seconds) {
    throw UsageError("--end " + envelope::ShortestNumberText(*end_seconds) +
                     " is not after --start " + envelope::ShortestNumberText(start_seconds));
  }
}

void Excerpt::Describe(Caption& caption) const {
  if (!Shapes()) return;
  std::string part = "from " + envelope::ShortestNumberText(start_seconds) + " s";
  if (end_seconds) part += " to " + envelope::ShortestNumberText(*end_seconds) + " s";
  caption.Add(kFollowGroup, part);
}

void Excerpt::Build(Chain& chain) const {
  if (!Shapes()) return;
  chain.AddToEach([this, &chain](audio::ValueStream& sound) {
    return std::make_unique<audio::Excerpt>(sound, start_seconds, end_seconds,
                                            chain.input().name());
  });
}

}  // namespace morvelin::stages
