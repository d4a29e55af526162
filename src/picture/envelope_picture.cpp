#include "picture/envelope_picture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>
#include <utility>
#include <vector>

#include "picture/picture_layout.h"

namespace morvelin::picture {
namespace {

constexpr std::int64_t kBinsPerColumn = 2;

void AppendWhole(std::string& out, std::int64_t number) {
  std::array<char, 24> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), number);
  if (error == std::errc()) out.append(digits.data(), end);
}

// The length of the UTF-8 sequence that `text` begins with, or 0 when it
// does not begin with a valid one.
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1fU;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0fU;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07U;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0U) != 0x80) return 0;
    code = (code << 6U) | (byte(i) & 0x3fU);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  return overlong || surrogate || code > 0x10ffff ? 0 : length;
}

}  // namespace

std::string XmlEscaped(std::string_view text) {
  std::string escaped;
  while (!text.empty()) {
    const std::size_t length = Utf8SequenceLength(text);
    const char c = text.front();
    if (length == 0 || (length == 1 && static_cast<unsigned char>(c) < 0x20) || c == 0x7f) {
      escaped += "\xef\xbf\xbd";
      text.remove_prefix(1);
      continue;
    }
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return escaped;
}

EnvelopePicture::EnvelopePicture(std::int64_t times, envelope::PlayMode mode)
    : times_(std::max<std::int64_t>(1, times)),
      mode_(mode),
      bin_times_(std::max<std::int64_t>(
          1, (times_ + kBinsPerColumn * kPlotWidth - 1) / (kBinsPerColumn * kPlotWidth))),
      bins_(static_cast<std::size_t>((times_ + bin_times_ - 1) / bin_times_)) {}

void EnvelopePicture::Add(std::int64_t time, double value) {
  const Kept point{time, std::clamp(value, 0.0, 1.0)};
  const auto index = static_cast<std::size_t>(
      std::clamp<std::int64_t>(time / bin_times_, 0, std::ssize(bins_) - 1));
  std::optional<Bin>& bin = bins_[index];
  if (!bin) {
    bin = Bin{point, point, point, point};
    return;
  }
  if (point.value < bin->lowest.value) bin->lowest = point;
  if (point.value > bin->highest.value) bin->highest = point;
  bin->last = point;
}

namespace {

using layout::AppendNumber;
using layout::kBottom;
using layout::kRight;
using layout::YOfValue;

// The picture's start: its size, its white ground, its title and caption.
void AppendHeading(std::string& svg, std::string_view title, std::string_view caption) {
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  AppendWhole(svg, EnvelopePicture::kWidth);
  svg += "\" height=\"";
  AppendWhole(svg, EnvelopePicture::kHeight);
  svg += "\" font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%\" height=\"100%\" ";
  svg += "fill=\"" + std::string(layout::kGroundColour) + "\"/>\n";
  svg += "<text x=\"";
  AppendWhole(svg, EnvelopePicture::kPlotLeft);
  svg += "\" y=\"";
  AppendWhole(svg, layout::kTitleBaseline);
  svg += "\" font-size=\"16\" font-weight=\"bold\" fill=\"" + std::string(layout::kTitleColour) +
         "\">" + XmlEscaped(title) + "</text>\n<text x=\"";
  AppendWhole(svg, EnvelopePicture::kPlotLeft);
  svg += "\" y=\"";
  AppendWhole(svg, layout::kCaptionBaseline);
  svg +=
      "\" fill=\"" + std::string(layout::kTextColour) + "\">" + XmlEscaped(caption) + "</text>\n";
}

// A grid line at each of the song's lines that is a multiple of `every`.
void AppendLinesEvery(std::string& svg, const layout::LineScale& scale, std::int64_t every,
                      std::string_view colour) {
  svg += "<path stroke=\"";
  svg += colour;
  svg += "\" stroke-width=\"1\" shape-rendering=\"crispEdges\" d=\"";
  scale.Each(every, [&](double line) {
    svg += 'M';
    AppendNumber(svg, scale.X(line));
    svg += ' ';
    AppendWhole(svg, EnvelopePicture::kPlotTop);
    svg += 'V';
    AppendNumber(svg, kBottom);
  });
  svg += "\"/>\n";
}

// The value axis: its grid lines and their labels.
void AppendValueAxis(std::string& svg) {
  svg += "<path stroke=\"" + std::string(layout::kValueGridColour) +
         "\" stroke-width=\"1\" shape-rendering=\"crispEdges\" d=\"";
  for (const double value : layout::kValueLines) {
    svg += 'M';
    AppendWhole(svg, EnvelopePicture::kPlotLeft);
    svg += ' ';
    AppendNumber(svg, YOfValue(value));
    svg += 'H';
    AppendNumber(svg, kRight);
  }
  svg += "\"/>\n<g fill=\"" + std::string(layout::kTextColour) + "\" text-anchor=\"end\">";
  for (const auto& [value, text] : layout::kValueLabels) {
    svg += "<text x=\"";
    AppendWhole(svg, EnvelopePicture::kPlotLeft - layout::kValueLabelGap);
    svg += "\" y=\"";
    AppendNumber(svg, YOfValue(value) + layout::kValueLabelDrop);
    svg += "\">";
    svg += text;
    svg += "</text>";
  }
  svg += "</g>\n";
}

// The time axis: the labelled lines and both ends, each with its seconds
// under it.
void AppendTimeLabels(std::string& svg, const layout::TimeFrame& frame, const TimeAxis& axis) {
  // One row of labels under the axis, `text` giving each line's.
  const auto row = [&](const std::string& group, double y, const auto& text) {
    svg += group;
    for (const double line : frame.labels) {
      svg += "<text x=\"";
      AppendNumber(svg, frame.scale.X(line));
      svg += "\" y=\"";
      AppendNumber(svg, y);
      svg += "\">";
      svg += text(line);
      svg += "</text>";
    }
    svg += "</g>\n";
  };
  row("<g fill=\"" + std::string(layout::kTextColour) + "\" text-anchor=\"middle\">",
      layout::kLinesBaseline, [&](double line) { return layout::ShortText(line); });
  if (!axis.first_second) return;
  row("<g fill=\"" + std::string(layout::kSecondsColour) +
          "\" font-size=\"11\" text-anchor=\"middle\">",
      layout::kSecondsBaseline,
      [&](double line) { return layout::SecondsText(axis, frame.scale, line); });
}

// Where each pattern begins: a line across the plot, over the source, and
// the pattern's number over it where there is room.
void AppendPatterns(std::string& svg, const layout::LineScale& scale, const TimeAxis& axis) {
  const std::vector<layout::PatternMark> marks = layout::PatternMarks(scale, axis.patterns);
  if (marks.empty()) return;
  svg += "<path stroke=\"" + std::string(layout::kPatternColour) +
         "\" stroke-width=\"1\" shape-rendering=\"crispEdges\" d=\"";
  for (const layout::PatternMark& mark : marks) {
    svg += 'M';
    AppendNumber(svg, mark.x);
    svg += ' ';
    AppendWhole(svg, layout::kPatternBaseline - layout::kPatternLabelGap * 3);
    svg += 'V';
    AppendNumber(svg, kBottom);
  }
  svg += "\"/>\n<g fill=\"" + std::string(layout::kPatternColour) + "\" font-size=\"11\">";
  for (const layout::PatternMark& mark : marks) {
    if (!mark.label) continue;
    svg += "<text x=\"";
    AppendNumber(svg, mark.x + layout::kPatternLabelGap);
    svg += "\" y=\"";
    AppendWhole(svg, layout::kPatternBaseline);
    svg += "\">" + *mark.label + "</text>";
  }
  svg += "</g>\n";
}

// The source as a band from its lowest to its highest value in each
// column, edged in its own colour so that a column where the two meet
// still shows; columns where nothing fell are bridged.
void AppendSourceOutline(std::string& svg, const std::vector<SourceColumn>& source) {
  const std::vector<std::pair<std::size_t, SourceColumn>> seen = layout::SeenColumns(source);
  if (seen.empty()) return;
  svg += "<polygon fill=\"" + std::string(layout::kSourceColour) + "\" stroke=\"" +
         std::string(layout::kSourceEdgeColour) +
         "\" stroke-width=\"1\" stroke-linejoin=\"round\" points=\"";
  const auto corner = [&](std::size_t column, double value) {
    AppendNumber(svg, EnvelopePicture::kPlotLeft + static_cast<double>(column) + 0.5);
    svg += ',';
    AppendNumber(svg, YOfValue(std::clamp(value, 0.0, 1.0)));
    svg += ' ';
  };
  for (const auto& [column, range] : seen) corner(column, range.high);
  for (auto it = seen.rbegin(); it != seen.rend(); ++it) corner(it->first, it->second.low);
  svg.pop_back();
  svg += "\"/>\n";
}

// Each mark's dashed line across the plot and its label.
void AppendMarks(std::string& svg, const std::vector<ValueMark>& marks) {
  for (const ValueMark& mark : marks) {
    svg += "<path stroke=\"" + std::string(layout::kMarkColour) +
           "\" stroke-width=\"1\" stroke-dasharray=\"";
    AppendWhole(svg, layout::kMarkDash);
    svg += ' ';
    AppendWhole(svg, layout::kMarkPeriod - layout::kMarkDash);
    svg += "\" shape-rendering=\"crispEdges\" d=\"M";
    AppendWhole(svg, EnvelopePicture::kPlotLeft);
    svg += ' ';
    AppendNumber(svg, YOfValue(std::clamp(mark.value, 0.0, 1.0)));
    svg += 'H';
    AppendWhole(svg, kRight);
    svg += "\"/>\n<text x=\"";
    AppendWhole(svg, kRight - layout::kMarkLabelInset);
    svg += "\" y=\"";
    AppendNumber(svg, layout::MarkLabelBaseline(mark));
    svg += "\" fill=\"" + std::string(layout::kMarkColour) + "\" text-anchor=\"end\">" +
           XmlEscaped(mark.label) + "</text>\n";
  }
}

}  // namespace

std::string EnvelopePicture::Svg(std::string_view title, std::string_view caption,
                                 const TimeAxis& axis) const {
  const layout::TimeFrame frame = layout::TimeFrameOf(times_, axis);
  std::string svg;
  AppendHeading(svg, title, caption);
  if (frame.beat_every > 0) {
    AppendLinesEvery(svg, frame.scale, frame.beat_every, layout::kBeatColour);
  }
  AppendLinesEvery(svg, frame.scale, frame.labelled, layout::kLabelledColour);
  AppendValueAxis(svg);
  AppendTimeLabels(svg, frame, axis);
  AppendSourceOutline(svg, source_);
  AppendPatterns(svg, frame.scale, axis);
  AppendMarks(svg, marks_);
  svg += "<polyline fill=\"none\" stroke=\"" + std::string(layout::kCurveColour) +
         "\" stroke-width=\"2\" stroke-linejoin=\"round\" points=\"";
  for (const Vertex& vertex : CurveVertices()) {
    AppendNumber(svg, vertex.x);
    svg += ',';
    AppendNumber(svg, vertex.y);
    svg += ' ';
  }
  if (svg.back() == ' ') svg.pop_back();
  svg += "\"/>\n</svg>\n";
  return svg;
}

std::vector<EnvelopePicture::Vertex> EnvelopePicture::CurveVertices() const {
  const auto x_of_time = [&](std::int64_t time) {
    return kPlotLeft + kPlotWidth * static_cast<double>(time) / static_cast<double>(times_);
  };
  std::vector<Vertex> vertices;
  std::optional<Kept> previous;
  const auto to = [&](double x, double value) { vertices.push_back({x, YOfValue(value)}); };
  for (const std::optional<Bin>& bin : bins_) {
    if (!bin) continue;
    std::array<Kept, 4> kept{bin->first, bin->lowest, bin->highest, bin->last};
    std::sort(kept.begin(), kept.end(), [](Kept a, Kept b) { return a.time < b.time; });
    for (const Kept point : kept) {
      if (previous && previous->time == point.time) continue;
      // The tracker holds each value up to the next point in this mode.
      if (previous && mode_ == envelope::PlayMode::kPoints)
        to(x_of_time(point.time), previous->value);
      to(x_of_time(point.time), point.value);
      previous = point;
    }
  }
  // After its last point the envelope stays where it ends.
  if (previous) to(kRight, previous->value);
  return vertices;
}

}  // namespace morvelin::picture
