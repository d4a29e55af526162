#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "envelope/envelope_document.h"
#include "picture/raster.h"

namespace morvelin::picture {

// A pattern that begins within a document: the song's line it begins at, and
// the number the song shows it by.
struct PatternStart {
  double line = 0;
  int number = 0;
};

// Where a document stands in the song, for its time axis.
struct TimeAxis {
  double first_line = 0;  // the song's line at the document's time 0
  int lines_per_beat = 4;
  // The seconds at time 0 and per line; none labels no seconds.
  std::optional<double> first_second;
  double seconds_per_line = 0;
  // The patterns that begin within the document, in the song's order; each
  // is marked by a line with its number over the plot.
  std::vector<PatternStart> patterns;
};

// The source an envelope was made from, under its curve: the lowest and
// highest of its values within one pixel column; none fell there while
// low > high.
struct SourceColumn {
  float low = 2;
  float high = -1;
  bool empty() const { return low > high; }
};

// A level marked across the plot, such as where a gate opens: a dashed line
// at `value` (0 to 1, on the source's scale) with `label` at its right end,
// above the line or below it.
struct ValueMark {
  double value = 0;
  std::string label;
  bool label_below = false;
};

// A picture of one envelope document, read at a glance: the curve over the
// pattern's lines, over a faint outline of the source where it is given, a
// grid line every beat, a labelled line every 16 lines (wider apart where
// the lines are too many to read) numbered by the song's lines, with the
// seconds under them, the axis's ends labelled too, the value axis from 0
// to 1, a title and a caption. It is drawn as SVG, or as a raster of the same
// size showing the same.
//
// The curve is kept per pixel column: within each half column the first,
// lowest, highest and last point, so that memory and the picture's size stay
// the same however many points the document has, and no peak is lost.
class EnvelopePicture {
 public:
  // The picture's size and where the values are drawn, in pixels: time 0 at
  // kPlotLeft, the end of the last line at kPlotLeft + kPlotWidth, value 1
  // at kPlotTop and value 0 at kPlotTop + kPlotHeight.
  static constexpr int kWidth = 1000;
  static constexpr int kHeight = 400;
  static constexpr int kPlotLeft = 56;
  static constexpr int kPlotTop = 64;
  static constexpr int kPlotWidth = 920;
  static constexpr int kPlotHeight = 288;

  // A document whose points stand at times 0 .. `times` - 1 (its Length plus
  // one), drawn as `mode` has the tracker draw it.
  EnvelopePicture(std::int64_t times, envelope::PlayMode mode);

  // The next point; times ascending.
  void Add(std::int64_t time, double value);

  // The source under the curve: kPlotWidth columns, left to right.
  void SetSource(std::vector<SourceColumn> columns) { source_ = std::move(columns); }
  // Levels marked over the source, under the curve.
  void SetMarks(std::vector<ValueMark> marks) { marks_ = std::move(marks); }

  // The whole SVG document. `title` and `caption` are any UTF-8 text.
  std::string Svg(std::string_view title, std::string_view caption, const TimeAxis& axis) const;
  // The same picture in pixels, its texts in a small built-in font (ASCII;
  // "?" for any other character).
  Raster Draw(std::string_view title, std::string_view caption, const TimeAxis& axis) const;

 private:
  struct Kept {
    std::int64_t time;
    double value;
  };
  struct Bin {
    Kept first, lowest, highest, last;
  };

  // A point of the picture, in pixels from its top left corner.
  struct Vertex {
    double x;
    double y;
  };

  // The corners of the curve through the kept points, as the tracker joins
  // them.
  std::vector<Vertex> CurveVertices() const;

  std::int64_t times_;
  envelope::PlayMode mode_;
  std::int64_t bin_times_;
  std::vector<std::optional<Bin>> bins_;
  std::vector<SourceColumn> source_;
  std::vector<ValueMark> marks_;
};

// `text` as SVG or XML character data: "&", "<", ">", quotes escaped, and
// control characters, which XML cannot hold, as U+FFFD.
std::string XmlEscaped(std::string_view text);

}  // namespace morvelin::picture
