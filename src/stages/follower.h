#pragma once

#include <optional>

#include "audio/decoded_values.h"
#include "audio/follow.h"
#include "audio/smoother.h"
#include "stages/caption.h"
#include "stages/chain.h"
#include "stages/option_table.h"

namespace morvelin::stages {

// The longest window of --follow, 10 s: far beyond what an amplitude needs,
// and short enough that its frames stay some megabytes at the usual rates
// (15 MB at 192 kHz).
inline constexpr double kLongestWindowMs = 10000;
// The lowest floor of --db, below the quietest step of a 24-bit sound.
inline constexpr double kLowestFloorDb = -120;

class Stages;

// The sound's level instead of its waveform: its peak or RMS over a window
// around each frame, smoothed, and in decibels where asked.
//
// The follower puts the level in dB on every frame, before it is fitted, so
// that fitting averages decibels and its ringing after a sudden end stays
// small: fitted first, a ringing of a few hundredths of full scale would
// read as -30 dB, halfway up a floor of -60.
struct Follower {
  std::optional<audio::Follow> follow;
  double window_ms = 10;
  // How the level is smoothed (0: not at all); a gate takes this over.
  double attack_ms = 0;
  double release_ms = 0;
  double hold_ms = 0;
  std::optional<double> db_floor;  // the level in dB above this floor
  // How several channels make one level; none: by their largest magnitude
  // for the peak, by their power for the RMS, as a follower links a stereo
  // pair so that channels in opposite phase do not cancel.
  std::optional<audio::ChannelLink> link;
  // The times given as note values, read at the tempo into the fields above
  // by Finish.
  std::optional<NoteValue> window_note;
  std::optional<NoteValue> attack_note;
  std::optional<NoteValue> release_note;
  std::optional<NoteValue> hold_note;

  void Declare(OptionTable& table);
  // Turns the note values into milliseconds at Fit's tempo and LPB; throws
  // UsageError for one without --tempo, or too long.
  void Finish(const GivenOptions& given, const Stages& stages);
  bool Shapes() const { return follow.has_value(); }
  void Describe(Caption& caption) const;
  void Build(Chain& chain) const;
  // How the channels are made one: linked for a level, averaged for a
  // waveform.
  audio::ChannelLink channel_link() const {
    if (!follow) return audio::ChannelLink::kMean;
    return link.value_or(*follow == audio::Follow::kPeak ? audio::ChannelLink::kMax
                                                         : audio::ChannelLink::kPower);
  }
  audio::Smoothing smoothing() const {
    return {.attack_seconds = attack_ms / 1000,
            .release_seconds = release_ms / 1000,
            .hold_seconds = hold_ms / 1000};
  }

  friend bool operator==(const Follower&, const Follower&) = default;
};

}  // namespace morvelin::stages
