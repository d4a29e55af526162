#include "stages/follower.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "audio/amplitude_follower.h"
#include "audio/linked_channels.h"
#include "envelope/conversion_error.h"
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
  AddTime(table,
          {"--window", "MS",
           "the window of --follow (default 10 ms, at most\n"
           "10000 ms). With --tempo, this and the times\n"
           "below may be note values: 1/4 (a beat), 1/8,\n"
           "... 1/64, dotted (1/8.) or triplet (1/8t), or\n"
           "lines (2l)",
           kFollowGroup},
          TimeAbove(0, kLongestWindowMs), window_ms, window_note);
  AddTime(table,
          {"--attack", "MS",
           "with --follow: the time the level takes to rise\n"
           "63 % of a step (default 0, at once; at most 10000)",
           kFollowGroup},
          TimeFrom(0, kLongestWindowMs), attack_ms, attack_note);
  AddTime(table, {"--release", "MS", "the same for falling (default 0, at once)", kFollowGroup},
          TimeFrom(0, kLongestWindowMs), release_ms, release_note);
  AddTime(table,
          {"--hold", "MS",
           "how long the level stays before it falls\n"
           "(default 0)",
           kFollowGroup},
          TimeFrom(0, kLongestWindowMs), hold_ms, hold_note);
  AddNumber(table,
            {"--db", "FLOOR",
             "with --follow: the level in dB, FLOOR (-120 to -1)\n"
             "giving 0 and full scale 1: (20 log10(level) -\n"
             "FLOOR) / -FLOOR",
             kFollowGroup},
            NumberFrom(kLowestFloorDb, -1), db_floor);
  AddChoice(
      table,
      {"--link", "max|power|mean",
       "with --follow, how several channels make one\n"
       "level: their largest magnitude (the default for\n"
       "peak), their power, the root of their mean square\n"
       "(the default for rms), or their mean, in which\n"
       "channels in opposite phase cancel",
       kFollowGroup},
      link,
      std::vector<std::pair<std::string, audio::ChannelLink>>{{"max", audio::ChannelLink::kMax},
                                                              {"power", audio::ChannelLink::kPower},
                                                              {"mean", audio::ChannelLink::kMean}});
  table.Excludes("--link", "--channel");
  for (const char* option : {"--window", "--attack", "--release", "--hold", "--db", "--link"}) {
    table.Needs(option, "--follow");
  }
}

void Follower::Finish(const GivenOptions& /*given*/, const Stages& stages) {
  const Fit& fit = stages.Get<Fit>();
  for (const auto& [name, note, ms] : {std::tuple{"--window", &window_note, &window_ms},
                                       std::tuple{"--attack", &attack_note, &attack_ms},
                                       std::tuple{"--release", &release_note, &release_ms},
                                       std::tuple{"--hold", &hold_note, &hold_ms}}) {
    if (!*note) continue;
    if (!fit.tempo) {
      throw UsageError(std::string(name) + ": " + envelope::Quoted((*note)->text) +
                       " is a note value, a time only at a tempo: give --tempo BPM, or the "
                       "time in ms");
    }
    *ms = (*note)->Milliseconds(*fit.tempo, fit.lines_per_beat);
    if (*ms > kLongestWindowMs) {
      throw UsageError(std::string(name) + ": " + envelope::Quoted((*note)->text) + " at " +
                       envelope::ShortestNumberText(*fit.tempo) + " BPM is " +
                       envelope::ShortestNumberText(*ms) + " ms, longer than " +
                       envelope::ShortestNumberText(kLongestWindowMs) + " ms");
    }
  }
}

namespace {

// "250 ms", or "1/8 (250 ms)" for a note value.
std::string TimeText(double ms, const std::optional<NoteValue>& note) {
  const std::string text = envelope::ShortestNumberText(ms) + " ms";
  return note ? note->text + " (" + text + ")" : text;
}

}  // namespace

void Follower::Describe(Caption& caption) const {
  if (!follow) return;
  // Whole words from a table: the compiler would write a short literal's
  // bytes into the code in pieces, and lintian reads "foll" there as a
  // misspelling.
  static constexpr std::array<std::string_view, 2> kFollowed = {"follow peak", "follow rms"};
  caption.Add(kFollowGroup, std::string(kFollowed[*follow == audio::Follow::kPeak ? 0 : 1]) +
                                ", window " + TimeText(window_ms, window_note));
  for (const auto& [name, ms, note] : {std::tuple{"attack", attack_ms, &attack_note},
                                       std::tuple{"release", release_ms, &release_note},
                                       std::tuple{"hold", hold_ms, &hold_note}}) {
    if (ms > 0) caption.Add(kFollowGroup, std::string(name) + " " + TimeText(ms, *note));
  }
  if (db_floor) caption.Add(kFollowGroup, "dB from " + envelope::ShortestNumberText(*db_floor));
  if (link) {
    caption.Add(kFollowGroup, *link == audio::ChannelLink::kMax     ? "link max"
                              : *link == audio::ChannelLink::kPower ? "link power"
                                                                    : "link mean");
  }
}

void Follower::Build(Chain& chain) const {
  if (!follow) return;
  // Channels kept apart for a band filter are linked now.
  if (!chain.lanes().empty()) {
    chain.Add(std::make_unique<audio::LinkedChannels>(chain.lanes(), channel_link()));
    chain.SetLanes({});
  }
  std::optional<audio::DecibelScale> decibels;
  if (db_floor) decibels.emplace(*db_floor);
  // A gate judges the level as it is, and smooths its own output instead.
  const bool gated = chain.stages().Get<Gate>().Shapes();
  const audio::AmplitudeFollower& level = chain.Add(std::make_unique<audio::AmplitudeFollower>(
      chain.last(), *follow, window_ms / 1000, gated ? audio::Smoothing{} : smoothing(),
      chain.input().name(), decibels));
  chain.SetReach(level.reach());
}

}  // namespace morvelin::stages
