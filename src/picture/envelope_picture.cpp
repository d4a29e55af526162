#include "picture/envelope_picture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>
#include <vector>

namespace morvelin::picture {
namespace {

constexpr std::int64_t kTimesPerLine = 256;
constexpr std::int64_t kBinsPerColumn = 2;
// Labels closer than this would run into each other; grid lines closer than
// kNarrowestGrid would make a grey wash.
constexpr double kNarrowestLabels = 40;
constexpr double kNarrowestGrid = 4;

void AppendNumber(std::string& out, double number) {
  std::array<char, 32> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), number,
                                          std::chars_format::fixed, 2);
  if (error == std::errc()) out.append(digits.data(), end);
}

// At most two decimals, none that are zeros: "64", "3.91", "0.5".
void AppendShort(std::string& out, double number) {
  const std::size_t start = out.size();
  AppendNumber(out, std::round(number * 100) / 100 + 0.0);
  if (out.find('.', start) == std::string::npos) return;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
}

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

// Where the plot's edges and values stand, in pixels.
constexpr double kBottom = EnvelopePicture::kPlotTop + EnvelopePicture::kPlotHeight;
constexpr double kRight = EnvelopePicture::kPlotLeft + EnvelopePicture::kPlotWidth;

double YOfValue(double value) {
  return EnvelopePicture::kPlotTop + EnvelopePicture::kPlotHeight * (1 - value);
}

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

// The picture's start: its size, its white ground, its title and caption.
void AppendHeading(std::string& svg, std::string_view title, std::string_view caption) {
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  AppendWhole(svg, EnvelopePicture::kWidth);
  svg += "\" height=\"";
  AppendWhole(svg, EnvelopePicture::kHeight);
  svg +=
      "\" font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%\" height=\"100%\" "
      "fill=\"#ffffff\"/>\n";
  svg += "<text x=\"";
  AppendWhole(svg, EnvelopePicture::kPlotLeft);
  svg += "\" y=\"24\" font-size=\"16\" font-weight=\"bold\" fill=\"#202020\">" + XmlEscaped(title) +
         "</text>\n<text x=\"";
  AppendWhole(svg, EnvelopePicture::kPlotLeft);
  svg += "\" y=\"46\" fill=\"#505050\">" + XmlEscaped(caption) + "</text>\n";
}

// A grid line at each of the song's lines that is a multiple of `every`.
void AppendLinesEvery(std::string& svg, const LineScale& scale, std::int64_t every,
                      const char* colour) {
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

// The value axis: a grid line every quarter, labelled at 0, 0.5 and 1.
void AppendValueAxis(std::string& svg) {
  svg += "<path stroke=\"#c8c8c8\" stroke-width=\"1\" shape-rendering=\"crispEdges\" d=\"";
  for (const double value : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    svg += 'M';
    AppendWhole(svg, EnvelopePicture::kPlotLeft);
    svg += ' ';
    AppendNumber(svg, YOfValue(value));
    svg += 'H';
    AppendNumber(svg, kRight);
  }
  svg += "\"/>\n<g fill=\"#505050\" text-anchor=\"end\">";
  for (const auto& [value, text] :
       {std::pair{0.0, "0"}, std::pair{0.5, "0.5"}, std::pair{1.0, "1"}}) {
    svg += "<text x=\"";
    AppendWhole(svg, EnvelopePicture::kPlotLeft - 6);
    svg += "\" y=\"";
    AppendNumber(svg, YOfValue(value) + 4);
    svg += "\">";
    svg += text;
    svg += "</text>";
  }
  svg += "</g>\n";
}

// The time axis: the labelled lines, and both ends however the lines
// fall, each with its seconds under it; a labelled line too close to an
// end gives way to the end.
void AppendTimeLabels(std::string& svg, const LineScale& scale, std::int64_t labelled,
                      const TimeAxis& axis) {
  std::vector<double> labels{scale.first_line};
  scale.Each(labelled, [&](double line) {
    if (scale.X(line) - EnvelopePicture::kPlotLeft >= kNarrowestLabels &&
        kRight - scale.X(line) >= kNarrowestLabels) {
      labels.push_back(line);
    }
  });
  labels.push_back(scale.last_line);
  // One row of labels under the axis, `text` writing each line's.
  const auto row = [&](const char* group, double y, const auto& text) {
    svg += group;
    for (const double line : labels) {
      svg += "<text x=\"";
      AppendNumber(svg, scale.X(line));
      svg += "\" y=\"";
      AppendNumber(svg, y);
      svg += "\">";
      text(line);
      svg += "</text>";
    }
    svg += "</g>\n";
  };
  row("<g fill=\"#505050\" text-anchor=\"middle\">", kBottom + 18,
      [&](double line) { AppendShort(svg, line); });
  if (!axis.first_second) return;
  row("<g fill=\"#808080\" font-size=\"11\" text-anchor=\"middle\">", kBottom + 33,
      [&](double line) {
        AppendShort(svg, *axis.first_second + (line - scale.first_line) * axis.seconds_per_line);
        svg += " s";
      });
}

// The source as a band from its lowest to its highest value in each
// column, edged in its own colour so that a column where the two meet
// still shows; columns where nothing fell are bridged.
void AppendSourceOutline(std::string& svg, const std::vector<SourceColumn>& source) {
  std::vector<std::pair<std::size_t, SourceColumn>> seen;
  for (std::size_t column = 0; column < source.size(); ++column) {
    if (!source[column].empty()) seen.emplace_back(column, source[column]);
  }
  if (seen.empty()) return;
  svg +=
      "<polygon fill=\"#c6d4ea\" stroke=\"#b3c4df\" stroke-width=\"1\" "
      "stroke-linejoin=\"round\" points=\"";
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

}  // namespace

std::string EnvelopePicture::Svg(std::string_view title, std::string_view caption,
                                 const TimeAxis& axis) const {
  const double lines = static_cast<double>(times_) / kTimesPerLine;
  const LineScale scale{axis.first_line, kPlotWidth / lines, axis.first_line + lines};
  std::string svg;
  AppendHeading(svg, title, caption);
  if (axis.lines_per_beat > 0 && scale.line_width * axis.lines_per_beat >= kNarrowestGrid) {
    AppendLinesEvery(svg, scale, axis.lines_per_beat, "#e8e8e8");
  }
  std::int64_t labelled = 16;
  while (scale.line_width * static_cast<double>(labelled) < kNarrowestLabels) labelled *= 2;
  AppendLinesEvery(svg, scale, labelled, "#a8a8a8");
  AppendValueAxis(svg);
  AppendTimeLabels(svg, scale, labelled, axis);
  AppendSourceOutline(svg, source_);
  AppendCurve(svg);
  svg += "</svg>\n";
  return svg;
}

void EnvelopePicture::AppendCurve(std::string& svg) const {
  const auto x_of_time = [&](std::int64_t time) {
    return kPlotLeft + kPlotWidth * static_cast<double>(time) / static_cast<double>(times_);
  };
  svg +=
      "<polyline fill=\"none\" stroke=\"#d0104c\" stroke-width=\"2\" "
      "stroke-linejoin=\"round\" points=\"";
  std::optional<Kept> previous;
  const auto to = [&](double x, double value) {
    AppendNumber(svg, x);
    svg += ',';
    AppendNumber(svg, YOfValue(value));
    svg += ' ';
  };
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
  if (svg.back() == ' ') svg.pop_back();
  svg += "\"/>\n";
}

}  // namespace morvelin::picture
