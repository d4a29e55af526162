#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "picture/envelope_picture.h"

// Where the parts of an envelope's picture stand and how they look, the same
// whether it is drawn as SVG or as a raster.
namespace morvelin::picture::layout {

inline constexpr std::string_view kGroundColour = "#ffffff";
inline constexpr std::string_view kTitleColour = "#202020";
inline constexpr std::string_view kTextColour = "#505050";
inline constexpr std::string_view kSecondsColour = "#808080";
inline constexpr std::string_view kBeatColour = "#e8e8e8";
inline constexpr std::string_view kLabelledColour = "#a8a8a8";
inline constexpr std::string_view kValueGridColour = "#c8c8c8";
inline constexpr std::string_view kSourceColour = "#c6d4ea";
inline constexpr std::string_view kSourceEdgeColour = "#b3c4df";
inline constexpr std::string_view kCurveColour = "#d0104c";
inline constexpr std::string_view kPatternColour = "#3c5a8c";
inline constexpr std::string_view kMarkColour = "#1d7a46";

// The plot's bottom and right edges; the texts' baselines, and the gap
// between the value axis's labels and the plot.
inline constexpr int kBottom = EnvelopePicture::kPlotTop + EnvelopePicture::kPlotHeight;
inline constexpr int kRight = EnvelopePicture::kPlotLeft + EnvelopePicture::kPlotWidth;
inline constexpr int kTitleBaseline = 24;
inline constexpr int kCaptionBaseline = 46;
inline constexpr int kLinesBaseline = kBottom + 18;
inline constexpr int kSecondsBaseline = kBottom + 33;
inline constexpr int kPatternBaseline = EnvelopePicture::kPlotTop - 4;
inline constexpr int kPatternLabelGap = 3;  // from a pattern's line to its label
inline constexpr int kValueLabelGap = 6;
inline constexpr int kValueLabelDrop = 4;  // from its grid line down to its baseline

// The value axis: a grid line every quarter, labelled at 0, 0.5 and 1.
inline constexpr std::array<double, 5> kValueLines{0.0, 0.25, 0.5, 0.75, 1.0};
inline constexpr std::array<std::pair<double, const char*>, 3> kValueLabels{
    {{0.0, "0"}, {0.5, "0.5"}, {1.0, "1"}}};

double YOfValue(double value);

// A mark's line: dashes of kMarkDash pixels every kMarkPeriod from the
// plot's left edge. Its label ends kMarkLabelInset before the plot's right
// edge, its baseline kMarkLabelAbove above the line or kMarkLabelBelow
// below it, kept inside the plot.
inline constexpr int kMarkDash = 6;
inline constexpr int kMarkPeriod = 10;
inline constexpr int kMarkLabelInset = 4;
inline constexpr int kMarkLabelAbove = 4;
inline constexpr int kMarkLabelBelow = 13;
double MarkLabelBaseline(const ValueMark& mark);

// `number` with two decimals, "3.91"; nothing for a number too large for
// 32 characters.
void AppendNumber(std::string& out, double number);

// Where the song's lines stand across the plot: `first_line` at its left
// edge, `last_line` at its right.
struct LineScale {
  double first_line;
  double line_width;
  double last_line;

  double X(double line) const {
    return EnvelopePicture::kPlotLeft + (line - first_line) * line_width;
  }
  // Calls `draw` with each of the song's lines that is a multiple of
  // `every`, within the document.
  template <typename Draw>
  void Each(std::int64_t every, const Draw& draw) const {
    for (auto line =
             static_cast<std::int64_t>(std::ceil(first_line / static_cast<double>(every))) * every;
         static_cast<double>(line) <= last_line; line += every) {
      draw(static_cast<double>(line));
    }
  }
};

// The time axis of a document of `times` times: its scale, a grid line
// every `beat_every` lines (none when 0, where they would be too close),
// a labelled one every `labelled` lines, and the lines whose labels show:
// the labelled lines not too close to an end, and both ends.
struct TimeFrame {
  LineScale scale;
  std::int64_t beat_every;
  std::int64_t labelled;
  std::vector<double> labels;
};
TimeFrame TimeFrameOf(std::int64_t times, const TimeAxis& axis);

// At most two decimals, none that are zeros: "64", "3.91", "0.5".
std::string ShortText(double number);
// The seconds at the song's `line`, "0.38 s".
std::string SecondsText(const TimeAxis& axis, const LineScale& scale, double line);

// A pattern's mark: where its line stands, and its label's text, or none
// where the label would run into the one before it.
struct PatternMark {
  double x;
  std::optional<std::string> label;
};
std::vector<PatternMark> PatternMarks(const LineScale& scale,
                                      const std::vector<PatternStart>& patterns);

// The source's columns where any value fell, with their numbers.
std::vector<std::pair<std::size_t, SourceColumn>> SeenColumns(
    const std::vector<SourceColumn>& source);

}  // namespace morvelin::picture::layout
