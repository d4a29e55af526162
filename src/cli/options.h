#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "audio/band_filtered.h"
#include "envelope/envelope_document.h"
#include "audio/follow.h"
#include "audio/sound_libraries.h"

namespace morvelin::cli {

inline constexpr std::string_view kProgramName = "morvelin-convert";

// A pattern of the tracker: at most 512 lines, each with 256 places for an
// automation point, so one pattern holds at most 131,072 points.
inline constexpr int kPointsPerLine = 256;
inline constexpr int kMostPatternLines = 512;
inline constexpr std::int64_t kMostPatternPoints = std::int64_t{kPointsPerLine} * kMostPatternLines;

// The longest window of --follow, 10 s: far beyond what an amplitude needs,
// and short enough that its frames stay some megabytes at the usual rates
// (15 MB at 192 kHz).
inline constexpr double kLongestWindowMs = 10000;
// The most frames a second --rate gives undecoded bytes: far beyond any
// sound's, and low enough that every time in frames stays a small number.
inline constexpr double kHighestByteRate = 1'000'000;
// The latest time --start and --end take, in seconds: beyond any sound (11.5
// days), and early enough that its frame counts stay small at any rate.
inline constexpr double kLatestSeconds = 1'000'000;
// The lowest floor of --db, below the quietest step of a 24-bit sound.
inline constexpr double kLowestFloorDb = -120;

// What one conversion is asked to do.
struct ConvertOptions {
  std::string input;                   // "-" reads standard input
  std::optional<std::string> output;   // none (or "-") writes to standard output
  std::optional<std::string> preview;  // a picture of each document (SVG)
  bool summary = false;
  bool quiet = false;  // no progress line and no warnings

  bool decode = false;         // INPUT is a sound file, not bytes
  std::optional<int> channel;  // from 1; none averages the channels
  double rate = 22050;         // frames per second of undecoded bytes
  std::optional<std::int64_t> points;
  std::optional<int> lines;
  std::optional<double> tempo;  // beats per minute
  int lines_per_beat = 4;
  std::optional<int> split_lines;        // with tempo: lines per document
  int points_per_line = kPointsPerLine;  // with lines or tempo: 1, 2, 4, ..., 256
  std::optional<audio::Band> band;       // the sound filtered to it first
  std::optional<audio::Follow> follow;
  double window_ms = 10;
  // With follow: how the level is smoothed (0: not at all).
  double attack_ms = 0;
  double release_ms = 0;
  double hold_ms = 0;
  // The part of the sound converted, in seconds: from start to end (to the
  // sound's end where none).
  double start_seconds = 0;
  std::optional<double> end_seconds;
  std::optional<double> db_floor;  // with follow: the level in dB above this floor
  // With follow: a gate that opens above the first level and closes below
  // the second.
  std::optional<std::pair<double, double>> gate;
  bool normalize = false;        // the largest swing scaled to the end of [0, 1]
  std::optional<double> reduce;  // tolerance
  bool invert = false;           // v becomes 1 - v
  // Where 0 and 1 go: v becomes low + (high - low) x v; low > high inverts.
  std::optional<std::pair<double, double>> range;
  envelope::EnvelopeStyle style;

  // Anything but the byte document: one point per byte, exact byte texts.
  bool WantsAudio() const {
    return decode || points || lines || tempo || band || follow || reduce || invert || range ||
           style != envelope::EnvelopeStyle{} || normalize || start_seconds > 0 || end_seconds;
  }

  friend bool operator==(const ConvertOptions&, const ConvertOptions&) = default;
};

enum class Action { kConvert, kShowHelp, kShowVersion };

struct CommandLine {
  Action action = Action::kConvert;
  ConvertOptions convert;  // meaningful for kConvert only

  friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

// A command line that asks for nothing sensible; the message says why, without
// the program name.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// Reads the arguments that follow the program name. Options and INPUT may come
// in any order; "--" ends the options, so a later argument is INPUT even when
// it begins with "-". "--help" and "--version" win over the rest, except over
// an option value that is wrong. Without `audio`, the audio options are
// known but refused.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments,
                             bool audio = audio::kBuiltWithSoundLibraries);

// The settings that shape the envelope, in a few words for a picture's
// caption: "decoded, follow rms, window 10 ms, 64 lines, range 0.2:0.8".
std::string SettingsText(const ConvertOptions& options);

// "Usage: morvelin-convert [OPTIONS] INPUT"
std::string UsageLine();

// The --help text, ending in a newline.
std::string HelpText(bool audio = audio::kBuiltWithSoundLibraries);

// "morvelin-convert <version>"
std::string VersionLine();

}  // namespace morvelin::cli
