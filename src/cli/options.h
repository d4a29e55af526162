#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/sound_libraries.h"
#include "stages/stages.h"

namespace morvelin::cli {

inline constexpr std::string_view kProgramName = "morvelin-convert";

using stages::kMostPatternLines;
using stages::kMostPatternPoints;
using stages::kPointsPerLine;
using stages::UsageError;

// A pattern the envelope plays over, for its picture: the number the song
// shows it by, and its lines.
struct PatternLines {
  int number = 0;
  int lines = 0;

  friend bool operator==(const PatternLines&, const PatternLines&) = default;
};

// What one conversion is asked to do.
struct ConvertOptions {
  std::string input;                   // "-" reads standard input
  std::optional<std::string> output;   // none (or "-") writes to standard output
  std::optional<std::string> preview;  // a picture of each document (SVG)
  // The patterns the pictures mark, in play order from the first
  // document's start.
  std::vector<PatternLines> patterns;
  bool summary = false;
  bool quiet = false;     // no progress line and no warnings
  stages::Stages stages;  // what is made of the input's values, stage by stage

  template <typename Stage>
  Stage& Get() {
    return stages.Get<Stage>();
  }
  template <typename Stage>
  const Stage& Get() const {
    return stages.Get<Stage>();
  }

  // Anything but the byte document: one point per byte, exact byte texts.
  bool WantsAudio() const { return stages.Shapes(); }

  friend bool operator==(const ConvertOptions&, const ConvertOptions&) = default;
};

enum class Action { kConvert, kShowHelp, kShowVersion };

struct CommandLine {
  Action action = Action::kConvert;
  ConvertOptions convert;  // meaningful for kConvert only

  friend bool operator==(const CommandLine&, const CommandLine&) = default;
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
inline std::string SettingsText(const ConvertOptions& options) {
  return options.stages.CaptionText();
}

// "Usage: morvelin-convert [OPTIONS] INPUT"
std::string UsageLine();

// The --help text, ending in a newline.
std::string HelpText(bool audio = audio::kBuiltWithSoundLibraries);

// "morvelin-convert <version>"
std::string VersionLine();

}  // namespace morvelin::cli
