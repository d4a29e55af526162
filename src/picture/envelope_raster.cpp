// The envelope's picture in pixels: what Svg writes, drawn with whole pixels
// where the SVG's shapes fall.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "picture/envelope_picture.h"
#include "picture/picture_layout.h"
#include "picture/raster.h"

namespace morvelin::picture {
namespace {

using layout::kBottom;
using layout::kRight;
using layout::YOfValue;

constexpr int kTextScale = 1;
constexpr int kTitleScale = 2;  // the SVG's larger, bold title

// The pixel an SVG coordinate rounds to: where a line 1 wide centred there
// is drawn; one 2 wide covers it and the pixel before (see Raster::Line).
int Pixel(double coordinate) { return static_cast<int>(std::lround(coordinate)); }

enum class Anchor { kStart, kMiddle, kEnd };

void DrawText(Raster& raster, double x, double baseline, std::string_view text, Colour colour,
              Anchor anchor, int scale = kTextScale) {
  const int width = Raster::TextWidth(text, scale);
  const int shift = anchor == Anchor::kStart ? 0 : anchor == Anchor::kMiddle ? width / 2 : width;
  raster.Text(Pixel(x) - shift, Pixel(baseline), text, colour, scale);
}

void DrawHeading(Raster& raster, std::string_view title, std::string_view caption) {
  DrawText(raster, EnvelopePicture::kPlotLeft, layout::kTitleBaseline, title,
           HexColour(layout::kTitleColour), Anchor::kStart, kTitleScale);
  DrawText(raster, EnvelopePicture::kPlotLeft, layout::kCaptionBaseline, caption,
           HexColour(layout::kTextColour), Anchor::kStart);
}

// A grid line at each of the song's lines that is a multiple of `every`.
void DrawLinesEvery(Raster& raster, const layout::LineScale& scale, std::int64_t every,
                    std::string_view colour) {
  scale.Each(every, [&](double line) {
    raster.Column(Pixel(scale.X(line)), EnvelopePicture::kPlotTop, kBottom, HexColour(colour));
  });
}

void DrawValueAxis(Raster& raster) {
  for (const double value : layout::kValueLines) {
    raster.Row(Pixel(YOfValue(value)), EnvelopePicture::kPlotLeft, kRight,
               HexColour(layout::kValueGridColour));
  }
  for (const auto& [value, text] : layout::kValueLabels) {
    DrawText(raster, EnvelopePicture::kPlotLeft - layout::kValueLabelGap,
             YOfValue(value) + layout::kValueLabelDrop, text, HexColour(layout::kTextColour),
             Anchor::kEnd);
  }
}

void DrawTimeLabels(Raster& raster, const layout::TimeFrame& frame, const TimeAxis& axis) {
  for (const double line : frame.labels) {
    const double x = frame.scale.X(line);
    DrawText(raster, x, layout::kLinesBaseline, layout::ShortText(line),
             HexColour(layout::kTextColour), Anchor::kMiddle);
    if (!axis.first_second) continue;
    DrawText(raster, x, layout::kSecondsBaseline, layout::SecondsText(axis, frame.scale, line),
             HexColour(layout::kSecondsColour), Anchor::kMiddle);
  }
}

// Where each pattern begins, as the SVG marks it.
void DrawPatterns(Raster& raster, const layout::LineScale& scale, const TimeAxis& axis) {
  const Colour colour = HexColour(layout::kPatternColour);
  for (const layout::PatternMark& mark : layout::PatternMarks(scale, axis.patterns)) {
    raster.Column(Pixel(mark.x), layout::kPatternBaseline - layout::kPatternLabelGap * 3, kBottom,
                  colour);
    if (mark.label) {
      DrawText(raster, mark.x + layout::kPatternLabelGap, layout::kPatternBaseline, *mark.label,
               colour, Anchor::kStart);
    }
  }
}

// One column of the source's band, from its highest value down to its
// lowest, its ends in the edge's colour.
void DrawSourceColumn(Raster& raster, std::size_t column, double low, double high) {
  const int x = EnvelopePicture::kPlotLeft + static_cast<int>(column);
  const int top = Pixel(YOfValue(std::clamp(high, 0.0, 1.0)));
  const int bottom = Pixel(YOfValue(std::clamp(low, 0.0, 1.0)));
  raster.Column(x, top, bottom, HexColour(layout::kSourceColour));
  raster.Plot(x, top, HexColour(layout::kSourceEdgeColour));
  raster.Plot(x, bottom, HexColour(layout::kSourceEdgeColour));
}

// The source's band, column by column; columns where nothing fell take
// the straight way between their neighbours, as the SVG's polygon does.
void DrawSourceOutline(Raster& raster, const std::vector<SourceColumn>& source) {
  const std::vector<std::pair<std::size_t, SourceColumn>> seen = layout::SeenColumns(source);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const auto& [column, range] = seen[i];
    DrawSourceColumn(raster, column, range.low, range.high);
    if (i + 1 == seen.size()) break;
    const auto& [next, next_range] = seen[i + 1];
    for (std::size_t between = column + 1; between < next; ++between) {
      const double t = static_cast<double>(between - column) / static_cast<double>(next - column);
      DrawSourceColumn(raster, between, std::lerp(range.low, next_range.low, t),
                       std::lerp(range.high, next_range.high, t));
    }
  }
}

// Each mark's line in dashes, as the SVG's dash pattern lays them from the
// plot's left edge, and its label.
void DrawMarks(Raster& raster, const std::vector<ValueMark>& marks) {
  const Colour colour = HexColour(layout::kMarkColour);
  for (const ValueMark& mark : marks) {
    const int y = Pixel(YOfValue(std::clamp(mark.value, 0.0, 1.0)));
    for (int left = EnvelopePicture::kPlotLeft; left < kRight; left += layout::kMarkPeriod) {
      raster.Row(y, left, std::min(left + layout::kMarkDash, kRight) - 1, colour);
    }
    DrawText(raster, kRight - layout::kMarkLabelInset, layout::MarkLabelBaseline(mark), mark.label,
             colour, Anchor::kEnd);
  }
}

}  // namespace

Raster EnvelopePicture::Draw(std::string_view title, std::string_view caption,
                             const TimeAxis& axis) const {
  const layout::TimeFrame frame = layout::TimeFrameOf(times_, axis);
  Raster raster(kWidth, kHeight, HexColour(layout::kGroundColour));
  DrawHeading(raster, title, caption);
  if (frame.beat_every > 0)
    DrawLinesEvery(raster, frame.scale, frame.beat_every, layout::kBeatColour);
  DrawLinesEvery(raster, frame.scale, frame.labelled, layout::kLabelledColour);
  DrawValueAxis(raster);
  DrawTimeLabels(raster, frame, axis);
  DrawSourceOutline(raster, source_);
  DrawPatterns(raster, frame.scale, axis);
  DrawMarks(raster, marks_);
  const std::vector<Vertex> curve = CurveVertices();
  const Colour colour = HexColour(layout::kCurveColour);
  for (std::size_t i = 0; i + 1 < curve.size(); ++i) {
    raster.Line(Pixel(curve[i].x), Pixel(curve[i].y), Pixel(curve[i + 1].x), Pixel(curve[i + 1].y),
                colour, 2);
  }
  return raster;
}

}  // namespace morvelin::picture
