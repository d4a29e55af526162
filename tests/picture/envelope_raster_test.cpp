#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "envelope/envelope_document.h"
#include "picture/envelope_picture.h"
#include "picture/image_files.h"

namespace morvelin::picture {
namespace {

// Where the picture draws, from its published geometry alone.
double XOf(double fraction_of_times) {
  return EnvelopePicture::kPlotLeft + EnvelopePicture::kPlotWidth * fraction_of_times;
}
double YOf(double value) {
  return EnvelopePicture::kPlotTop + EnvelopePicture::kPlotHeight * (1 - value);
}

struct Rgb {
  int red, green, blue;
};

// The pixel at (x, y) from the top left of a 1000 x 400 bitmap, read as a
// reader reads one: 54 bytes of headers, then rows of 3000 bytes from the
// bottom up, each pixel blue, green, red.
Rgb PixelOf(const std::string& bmp, int x, int y) {
  const std::size_t at =
      54 + static_cast<std::size_t>(399 - y) * 3000 + 3 * static_cast<std::size_t>(x);
  const auto byte = [&](std::size_t i) {
    return static_cast<int>(static_cast<unsigned char>(bmp[i]));
  };
  return {byte(at + 2), byte(at + 1), byte(at)};
}

// The curve is a strong red; the source's band a pale blue; the ground white.
bool IsCurve(Rgb c) { return c.red > 150 && c.green < 110 && c.blue < 150; }
bool IsSource(Rgb c) { return c.red > 150 && c.blue - c.red >= 20; }
bool IsGround(Rgb c) { return c.red == 255 && c.green == 255 && c.blue == 255; }

// Whether any pixel within `reach` of (x, y) is such.
template <typename Is>
bool Near(const std::string& bmp, double x, double y, int reach, const Is& is) {
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      if (is(PixelOf(bmp, static_cast<int>(std::floor(x)) + dx,
                     static_cast<int>(std::floor(y)) + dy)))
        return true;
    }
  }
  return false;
}

enum class Seen { kCurve, kNoCurve, kSource, kNoSource, kGround };

struct Probe {
  double fraction;  // of the document's times, across the plot
  double value;
  Seen seen;
};

// The source's band in columns `first` to `last` of the plot.
struct Band {
  int first;
  int last;
  float low;
  float high;
};

struct PixelCase {
  const char* name;
  envelope::PlayMode mode;
  std::int64_t times;
  std::vector<std::pair<std::int64_t, double>> points;
  std::vector<Band> bands;
  std::vector<Probe> probes;
  friend void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }
};

class RasterPixels : public ::testing::TestWithParam<PixelCase> {};

// The bitmap shows the curve and the source's band where the values put
// them, and the ground where nothing is.
TEST_P(RasterPixels, ShowTheCurveAndTheSourceWhereTheValuesAre) {
  const PixelCase& c = GetParam();
  EnvelopePicture picture(c.times, c.mode);
  for (const auto& [time, value] : c.points) picture.Add(time, value);
  std::vector<SourceColumn> columns(EnvelopePicture::kPlotWidth);
  for (const Band& band : c.bands) {
    for (int column = band.first; column <= band.last; ++column) {
      columns[static_cast<std::size_t>(column)] = {band.low, band.high};
    }
  }
  picture.SetSource(std::move(columns));
  const std::string bmp = BmpFile(picture.Draw("title", "caption", {}));
  ASSERT_EQ(bmp.size(), 1'200'054U);

  for (const Probe& probe : c.probes) {
    const double x = XOf(probe.fraction);
    const double y = YOf(probe.value);
    SCOPED_TRACE("at " + std::to_string(probe.fraction) + " of the times, value " +
                 std::to_string(probe.value) + ": pixel " + std::to_string(x) + ", " +
                 std::to_string(y));
    switch (probe.seen) {
      case Seen::kCurve:
        EXPECT_TRUE(Near(bmp, x, y, 1, IsCurve));
        break;
      case Seen::kNoCurve:
        EXPECT_FALSE(Near(bmp, x, y, 3, IsCurve));
        break;
      case Seen::kSource:
        EXPECT_TRUE(IsSource(PixelOf(bmp, static_cast<int>(x), static_cast<int>(y))));
        break;
      case Seen::kNoSource:
        EXPECT_FALSE(Near(bmp, x, y, 2, IsSource));
        break;
      case Seen::kGround:
        EXPECT_TRUE(IsGround(PixelOf(bmp, static_cast<int>(x), static_cast<int>(y))));
        break;
    }
  }
}

// A column's middle, as a fraction of the plot's width.
constexpr double Column(int column) { return (column + 0.5) / EnvelopePicture::kPlotWidth; }

// Documents of 4 lines (1024 times): the only time grid lines are at the
// ends, and the value grid lines at each quarter; the probes keep off both
// where they ask for the ground.
INSTANTIATE_TEST_SUITE_P(
    Envelopes, RasterPixels,
    ::testing::Values(PixelCase{"ConstantQuarter",
                                envelope::PlayMode::kLinear,
                                1024,
                                {{0, 0.25}, {1023, 0.25}},
                                {},
                                {{0.1, 0.25, Seen::kCurve},
                                 {0.5, 0.25, Seen::kCurve},
                                 {0.99, 0.25, Seen::kCurve},
                                 {0.5, 0.35, Seen::kGround},
                                 {0.5, 0.6, Seen::kGround},
                                 {0.5, 0.9, Seen::kGround},
                                 {0.5, 0.15, Seen::kGround}}},
                      // value = time / 1023, so nearly the fraction of the times.
                      PixelCase{"Ramp",
                                envelope::PlayMode::kCurve,
                                1024,
                                {{0, 0.0}, {1023, 1.0}},
                                {},
                                {{0.3, 0.3, Seen::kCurve},
                                 {0.6, 0.6, Seen::kCurve},
                                 {0.9, 0.9, Seen::kCurve},
                                 {0.3, 0.6, Seen::kNoCurve},
                                 {0.6, 0.3, Seen::kNoCurve},
                                 {0.6, 0.4, Seen::kGround}}},
                      // Held at 0.1 until half way, then at 0.9.
                      PixelCase{"PointsHoldEachValueToTheNext",
                                envelope::PlayMode::kPoints,
                                1024,
                                {{0, 0.1}, {512, 0.9}},
                                {},
                                {{0.25, 0.1, Seen::kCurve},
                                 {0.25, 0.5, Seen::kNoCurve},
                                 {0.5, 0.4, Seen::kCurve},
                                 {0.5, 0.6, Seen::kCurve},
                                 {0.75, 0.9, Seen::kCurve},
                                 {0.75, 0.5, Seen::kNoCurve},
                                 {0.4, 0.4, Seen::kGround}}},
                      // The same points joined straight: half way up at a quarter.
                      PixelCase{"LinearGoesStraightToTheNext",
                                envelope::PlayMode::kLinear,
                                1024,
                                {{0, 0.1}, {512, 0.9}},
                                {},
                                {{0.25, 0.5, Seen::kCurve},
                                 {0.25, 0.1, Seen::kNoCurve},
                                 {0.75, 0.9, Seen::kCurve}}},
                      // A band from 0.3 to 0.7 in columns 200 to 399, under a curve at
                      // 0.05; nothing outside it.
                      PixelCase{"SourceBand",
                                envelope::PlayMode::kLinear,
                                1024,
                                {{0, 0.05}, {1023, 0.05}},
                                {{200, 399, 0.3F, 0.7F}},
                                {{Column(300), 0.35, Seen::kSource},
                                 {Column(300), 0.65, Seen::kSource},
                                 {Column(201), 0.45, Seen::kSource},
                                 {Column(398), 0.55, Seen::kSource},
                                 {Column(300), 0.05, Seen::kCurve},
                                 {Column(300), 0.85, Seen::kNoSource},
                                 {Column(300), 0.15, Seen::kNoSource},
                                 {Column(150), 0.45, Seen::kNoSource},
                                 {Column(450), 0.45, Seen::kNoSource},
                                 {Column(300), 0.85, Seen::kGround}}},
                      // Two columns apart: the band bridges the gap between them.
                      PixelCase{"SourceBridgesColumnsWhereNothingFell",
                                envelope::PlayMode::kLinear,
                                1024,
                                {{0, 0.05}, {1023, 0.05}},
                                {{100, 100, 0.3F, 0.7F}, {600, 600, 0.3F, 0.7F}},
                                {{Column(350), 0.45, Seen::kSource},
                                 {Column(599), 0.62, Seen::kSource},
                                 {Column(700), 0.45, Seen::kNoSource},
                                 {Column(50), 0.45, Seen::kNoSource}}}),
    [](const auto& info) { return std::string(info.param.name); });

bool IsPattern(Rgb c) { return c.red == 0x3c && c.green == 0x5a && c.blue == 0x8c; }

// Lines 32 to 48 of the song, patterns beginning at 40 (half way) and at
// 48 (the end, the next part's): a line half way, none at the right edge,
// and the number over the plot beside its line.
TEST(EnvelopePictureRaster, MarksWherePatternsBeginWithTheirNumbers) {
  EnvelopePicture picture(std::int64_t{16} * 256, envelope::PlayMode::kLinear);
  picture.Add(0, 0.05);
  picture.Add(std::int64_t{16} * 256 - 1, 0.05);
  const std::string marked =
      BmpFile(picture.Draw("t", "c", {.first_line = 32, .patterns = {{32, 3}, {40, 4}, {48, 5}}}));
  const std::string plain = BmpFile(picture.Draw("t", "c", {.first_line = 32}));
  const int middle = static_cast<int>(XOf(0.5));
  for (const double value : {0.3, 0.5, 0.9}) {
    const int y = static_cast<int>(YOf(value));
    EXPECT_TRUE(IsPattern(PixelOf(marked, middle, y))) << value;
    EXPECT_TRUE(IsPattern(PixelOf(marked, EnvelopePicture::kPlotLeft, y))) << value;
    EXPECT_FALSE(Near(marked, XOf(1), y, 2, IsPattern)) << value;
    EXPECT_FALSE(IsPattern(PixelOf(plain, middle, y))) << value;
  }
  // The label's box: from 3 pixels right of the line, the glyphs' 7 rows
  // above the baseline, 4 above the plot.
  const auto label_ink = [&](const std::string& bmp) {
    int ink = 0;
    for (int y = EnvelopePicture::kPlotTop - 11; y < EnvelopePicture::kPlotTop - 4; ++y) {
      for (int x = middle + 3; x < middle + 60; ++x) ink += IsPattern(PixelOf(bmp, x, y)) ? 1 : 0;
    }
    return ink;
  };
  EXPECT_GT(label_ink(marked), 20);
  EXPECT_EQ(label_ink(plain), 0);
}

std::uint32_t Little(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

TEST(EnvelopePictureBmp, HeadersGiveTheSizeAndLayoutOfThePicture) {
  EnvelopePicture picture(1024, envelope::PlayMode::kCurve);
  picture.Add(0, 0.5);
  const std::string bmp = BmpFile(picture.Draw("t", "c", {}));
  ASSERT_GE(bmp.size(), 54U);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(Little(bmp, 2, 4), 1'200'054U);  // the file: 54 + 1000 x 400 x 3
  EXPECT_EQ(bmp.size(), 1'200'054U);
  EXPECT_EQ(Little(bmp, 10, 4), 54U);  // where the pixels begin
  EXPECT_EQ(Little(bmp, 14, 4), 40U);  // BITMAPINFOHEADER
  EXPECT_EQ(Little(bmp, 18, 4), 1000U);
  EXPECT_EQ(Little(bmp, 22, 4), 400U);  // positive: bottom up
  EXPECT_EQ(Little(bmp, 26, 2), 1U);
  EXPECT_EQ(Little(bmp, 28, 2), 24U);
  EXPECT_EQ(Little(bmp, 30, 4), 0U);  // not compressed
  EXPECT_EQ(Little(bmp, 34, 4), 1'200'000U);
}

// The pixels of the grey `grey` within the box from (left, top) to (right,
// bottom), both included.
int Inked(const std::string& bmp, int left, int top, int right, int bottom, int grey) {
  int count = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const Rgb pixel = PixelOf(bmp, x, y);
      count += pixel.red == grey && pixel.green == grey && pixel.blue == grey ? 1 : 0;
    }
  }
  return count;
}

struct TextCase {
  const char* name;
  int left, top, right, bottom;  // where the SVG puts the text
  int grey;                      // its colour's
  bool given;                    // by the caller: none without a title, caption or seconds
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class RasterTexts : public ::testing::TestWithParam<TextCase> {};

// The title and caption above the plot, the value labels left of it, the
// lines' and seconds' under it, each in its SVG's colour.
TEST_P(RasterTexts, StandWhereTheSvgPutsThem) {
  const TextCase& c = GetParam();
  EnvelopePicture picture(std::int64_t{64} * 256, envelope::PlayMode::kCurve);
  picture.Add(0, 0.5);
  const std::string with = BmpFile(picture.Draw(
      "kick.wav", "caption", {.first_line = 0, .first_second = 0, .seconds_per_line = 0.125}));
  EXPECT_GT(Inked(with, c.left, c.top, c.right, c.bottom, c.grey), 0);
  if (c.given) {
    const std::string without = BmpFile(picture.Draw("", "", {}));
    EXPECT_EQ(Inked(without, c.left, c.top, c.right, c.bottom, c.grey), 0);
  }
}

// The SVG's texts: the title at baseline 24 and the caption at 46 from
// x 56; the labels "1" and "0.5" ending at x 50 on baselines 4 below their
// values; the lines' labels (64 lines: 0, 16, ... 64 at x 56, 286, ...
// 976) centred on baseline 370, the seconds on 385.
INSTANTIATE_TEST_SUITE_P(Texts, RasterTexts,
                         ::testing::Values(TextCase{"Title", 56, 8, 160, 24, 0x20, true},
                                           TextCase{"Caption", 56, 34, 110, 48, 0x50, true},
                                           TextCase{"ValueOne", 36, 58, 50, 68, 0x50, false},
                                           TextCase{"ValueHalf", 30, 202, 50, 212, 0x50, false},
                                           TextCase{"FirstLine", 50, 360, 62, 372, 0x50, false},
                                           TextCase{"SixteenthLine", 280, 360, 292, 372, 0x50,
                                                    false},
                                           TextCase{"LastLine", 965, 360, 987, 372, 0x50, false},
                                           TextCase{"FirstSecond", 44, 375, 68, 387, 0x80, true},
                                           TextCase{"LastSecond", 960, 375, 992, 387, 0x80, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A mark's line in pixels: dashes of 6 pixels every 10 from the plot's left
// edge (56) on its value's row (0.75: 64 + 288 x 0.25 = 136), in its green,
// and its label's pixels left of x 972 on the rows above baseline 132.
TEST(EnvelopeRaster, DrawsAMarkDashedWithItsLabel) {
  EnvelopePicture picture(1000, envelope::PlayMode::kCurve);
  picture.Add(0, 0.1);
  picture.SetMarks({{0.75, "OPEN 0.75"}});
  const std::string bmp = BmpFile(picture.Draw("", "", {}));
  const auto is_mark = [](Rgb c) { return c.red == 0x1d && c.green == 0x7a && c.blue == 0x46; };
  for (int x = 56; x < 976; ++x) {
    EXPECT_EQ(is_mark(PixelOf(bmp, x, 136)), (x - 56) % 10 < 6) << "pixel " << x;
  }
  int label = 0;
  for (int y = 122; y <= 131; ++y) {
    for (int x = 900; x <= 971; ++x) label += is_mark(PixelOf(bmp, x, y)) ? 1 : 0;
  }
  EXPECT_GT(label, 0);
  // Nothing of it elsewhere: neither right of the label's end nor under the
  // line.
  for (int y = 122; y <= 140; ++y) {
    for (int x = 972; x < 1000; ++x) ASSERT_FALSE(is_mark(PixelOf(bmp, x, y))) << x << ", " << y;
  }
  for (int x = 56; x < 976; ++x) ASSERT_FALSE(is_mark(PixelOf(bmp, x, 137))) << x;
}

}  // namespace
}  // namespace morvelin::picture
