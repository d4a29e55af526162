#include "stages/follower.h"

#include <memory>
#include <string>
#include <utility>

#include "audio/amplitude_follower.h"
#include "envelope/summary_text.h"
#include "stages/stages.h"

namespace morvelin::stages {

void Follower::Declare(OptionTable& table) {
  AddChoice(table,
            {"--follow", "peak|rms",
             "the amplitude instead of the waveform: the peak\n"
             "of |s| or the RMS of s over a window",
             kFollowGroup},
            follow,
            std::vector<std::pair<std::string, audio::Follow>>{{"peak", audio::Follow::kPeak},
                                                               {"rms", audio::Follow::kRms}});
  AddNumber(table,
            {"--window", "MS",
             "the window of --follow (default 10 ms, at most\n"
             "10000 ms)",
             kFollowGroup},
            NumberAbove(0, kLongestWindowMs), window_ms);
  AddNumber(table,
            {"--attack", "MS",
             "with --follow: the time the level takes to rise\n"
             "63 % of a step (default 0, at once; at most 10000)",
             kFollowGroup},
            NumberFrom(0, kLongestWindowMs), attack_ms);
  AddNumber(table, {"--release", "MS", "the same for falling (default 0, at once)", kFollowGroup},
            NumberFrom(0, kLongestWindowMs), release_ms);
  AddNumber(table,
            {"--hold", "MS",
             "how long the level stays before it falls\n"
             "(default 0)",
             kFollowGroup},
            NumberFrom(0, kLongestWindowMs), hold_ms);
  AddNumber(table,
            {"--db", "FLOOR",
             "with --follow: the level in dB, FLOOR (-120 to -1)\n"
             "giving 0 and full scale 1: (20 log10(level) -\n"
             "FLOOR) / -FLOOR",
             kFollowGroup},
            NumberFrom(kLowestFloorDb, -1), db_floor);
  for (const char* option : {"--window", "--attack", "--release", "--hold", "--db"}) {
    table.Needs(option, "--follow");
  }
}

void Follower::Describe(Caption& caption) const {
  if (!follow) return;
  caption.Add(kFollowGroup, std::string("follow ") +
                                (*follow == audio::Follow::kPeak ? "peak" : "rms") + ", window " +
                                envelope::ShortestNumberText(window_ms) + " ms");
  for (const auto& [name, ms] : {std::pair{"attack", attack_ms}, std::pair{"release", release_ms},
                                 std::pair{"hold", hold_ms}}) {
    if (ms > 0) {
      caption.Add(kFollowGroup, std::string(name) + " " + envelope::ShortestNumberText(ms) + " ms");
    }
  }
  if (db_floor) caption.Add(kFollowGroup, "dB from " + envelope::ShortestNumberText(*db_floor));
}

void Follower::Build(Chain& chain) const {
  if (!follow) return;
  std::optional<audio::DecibelScale> decibels;
  if (db_floor) decibels.emplace(*db_floor);
  // A gate judges the level as it is, and smooths its own output instead.
  const bool gated = chain.stages().Get<Gate>().Shapes();
  chain.Add(std::make_unique<audio::AmplitudeFollower>(chain.last(), *follow, window_ms / 1000,
                                                       gated ? audio::Smoothing{} : smoothing(),
                                                       chain.input().name(), decibels));
}

}  // namespace morvelin::stages
