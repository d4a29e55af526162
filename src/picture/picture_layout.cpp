#include "picture/picture_layout.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>
#include <utility>

#include "picture/raster.h"

namespace morvelin::picture::layout {
namespace {

constexpr double kTimesPerLine = 256;
// Labels closer than this would run into each other; grid lines closer than
// kNarrowestGrid would make a grey wash.
constexpr double kNarrowestLabels = 40;
constexpr double kNarrowestGrid = 4;

}  // namespace

double YOfValue(double value) {
  return EnvelopePicture::kPlotTop + EnvelopePicture::kPlotHeight * (1 - value);
}

double MarkLabelBaseline(const ValueMark& mark) {
  const double y = YOfValue(std::clamp(mark.value, 0.0, 1.0));
  return mark.label_below ? std::min(y + kMarkLabelBelow, kBottom - 3.0)
                          : std::max(y - kMarkLabelAbove, EnvelopePicture::kPlotTop + 12.0);
}

void AppendNumber(std::string& out, double number) {
  std::array<char, 32> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), number,
                                          std::chars_format::fixed, 2);
  if (error == std::errc()) out.append(digits.data(), end);
}

std::string ShortText(double number) {
  std::string text;
  AppendNumber(text, std::round(number * 100) / 100 + 0.0);
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string SecondsText(const TimeAxis& axis, const LineScale& scale, double line) {
  return ShortText(*axis.first_second + (line - scale.first_line) * axis.seconds_per_line) + " s";
}

TimeFrame TimeFrameOf(std::int64_t times, const TimeAxis& axis) {
  const double lines = static_cast<double>(times) / kTimesPerLine;
  TimeFrame frame{
      {axis.first_line, EnvelopePicture::kPlotWidth / lines, axis.first_line + lines}, 0, 16, {}};
  const LineScale& scale = frame.scale;
  if (axis.lines_per_beat > 0 && scale.line_width * axis.lines_per_beat >= kNarrowestGrid) {
    frame.beat_every = axis.lines_per_beat;
  }
  while (scale.line_width * static_cast<double>(frame.labelled) < kNarrowestLabels) {
    frame.labelled *= 2;
  }
  // Both ends however the lines fall; a labelled line too close to an end
  // gives way to the end.
  frame.labels.push_back(scale.first_line);
  scale.Each(frame.labelled, [&](double line) {
    if (scale.X(line) - EnvelopePicture::kPlotLeft >= kNarrowestLabels &&
        kRight - scale.X(line) >= kNarrowestLabels) {
      frame.labels.push_back(line);
    }
  });
  frame.labels.push_back(scale.last_line);
  return frame;
}

std::vector<std::pair<std::size_t, SourceColumn>> SeenColumns(
    const std::vector<SourceColumn>& source) {
  std::vector<std::pair<std::size_t, SourceColumn>> seen;
  for (std::size_t column = 0; column < source.size(); ++column) {
    if (!source[column].empty()) seen.emplace_back(column, source[column]);
  }
  return seen;
}

std::vector<PatternMark> PatternMarks(const LineScale& scale,
                                      const std::vector<PatternStart>& patterns) {
  std::vector<PatternMark> marks;
  // Where the last label shown ends; the raster's font measures both
  // pictures' labels, the SVG's being about as wide.
  double free_from = EnvelopePicture::kPlotLeft;
  for (const PatternStart& pattern : patterns) {
    if (pattern.line < scale.first_line || pattern.line >= scale.last_line) continue;
    PatternMark mark{scale.X(pattern.line), std::nullopt};
    std::string text = "pattern " + std::to_string(pattern.number);
    const double left = mark.x + kPatternLabelGap;
    const double right = left + Raster::TextWidth(text, 1);
    if (left >= free_from && right <= kRight) {
      mark.label = std::move(text);
      free_from = right + 2 * kPatternLabelGap;
    }
    marks.push_back(std::move(mark));
  }
  return marks;
}

}  // namespace morvelin::picture::layout
