#pragma once

#include <cstdint>
#include <optional>

#include "stages/caption.h"
#include "stages/chain.h"
#include "stages/option_table.h"

namespace morvelin::stages {

// A pattern of the tracker: at most 512 lines, each with 256 places for an
// automation point, so one pattern holds at most 131,072 points.
inline constexpr int kPointsPerLine = 256;
inline constexpr int kMostPatternLines = 512;
inline constexpr std::int64_t kMostPatternPoints = std::int64_t{kPointsPerLine} * kMostPatternLines;

class Stages;

// What each point of a followed level keeps of its stretch of the sound: its
// largest level, its mean level, or the band-limited fit a waveform has.
enum class LineValue { kPeak, kMean, kFit };

// The values fitted to the envelope's length: a number of points, a pattern
// of lines, or the song's tempo; and how many points a line has.
struct Fit {
  std::optional<std::int64_t> points;
  std::optional<int> lines;
  std::optional<double> tempo;  // beats per minute
  int lines_per_beat = 4;
  std::optional<int> split_lines;        // with tempo: lines per document
  int points_per_line = kPointsPerLine;  // with lines or tempo: 1, 2, 4, ..., 256
  std::optional<LineValue> line_value;   // none: LineValueOf's default

  void Declare(OptionTable& table);
  void Finish(const GivenOptions& given);
  bool Shapes() const { return points || lines || tempo; }
  void Describe(Caption& caption, const Stages& stages) const;
  void Build(Chain& chain) const;
  // The envelope's length in points for `frames` values at `rate` a second.
  // Throws ConversionError, naming `name`, for one too long to write.
  std::int64_t PointCount(std::int64_t frames, double rate, const std::string& name) const;
  // What each point keeps: as given, or by default the peak for a followed
  // level at fewer than 256 points a line, whose fit would halve a hit and
  // smear it into the next line; the fit otherwise.
  LineValue LineValueOf(const Stages& stages) const;

  friend bool operator==(const Fit&, const Fit&) = default;
};

}  // namespace morvelin::stages
