#include "stages/gate.h"

#include <memory>

#include "audio/gate.h"
#include "audio/tapped.h"
#include "envelope/summary_text.h"
#include "stages/stages.h"

namespace morvelin::stages {

void Gate::Declare(OptionTable& table) {
  AddGateLevels(table,
                {"--gate", "OPEN[:CLOSE]",
                 "with --follow: 1 while open, 0 while closed; opens\n"
                 "above OPEN, closes below CLOSE (0 to 1, at most\n"
                 "OPEN; default OPEN), on the level after --db and\n"
                 "--normalize; --attack, --release and --hold then\n"
                 "fade it in, out and keep it open",
                 kFollowGroup},
                levels);
  AddNumber(table,
            {"--gate-floor", "F",
             "with --gate: the level while open and F (0 to 1)\n"
             "while closed, instead of 1 and 0; --attack,\n"
             "--release and --hold fade from one to the other",
             kFollowGroup},
            NumberFrom(0, 1), floor);
  table.Needs("--gate", "--follow");
  table.Needs("--gate-floor", "--gate");
}

void Gate::Describe(Caption& caption) const {
  if (!levels) return;
  caption.Add(kFollowGroup, "gate " + envelope::ShortestNumberText(levels->first) + ":" +
                                envelope::ShortestNumberText(levels->second));
  if (floor) caption.Add(kFollowGroup, "floor " + envelope::ShortestNumberText(*floor));
}

void Gate::Build(Chain& chain) const {
  if (!levels) return;
  // The level as the gate judges it (after --db and --normalize), on the
  // envelope's points, for the picture.
  if (chain.source_watcher() != nullptr) {
    chain.Add(
        std::make_unique<audio::Tapped>(chain.last(), chain.count(), *chain.source_watcher()));
  }
  chain.Add(std::make_unique<audio::Gate>(chain.last(), levels->first, levels->second,
                                          chain.stages().Get<Follower>().smoothing(), floor));
}

}  // namespace morvelin::stages
