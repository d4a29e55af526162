#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>

#include "picture/bitmap_font.h"
#include "picture/raster.h"

namespace morvelin::picture {
namespace {

constexpr Colour kGround{255, 255, 255};
constexpr Colour kInk{0, 0, 0};

struct LineCase {
  const char* name;
  int x0, y0, x1, y1;
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

class RasterLines : public ::testing::TestWithParam<LineCase> {};

// One pixel at each step along the longer axis, within half a pixel of the
// true line, and none elsewhere: a line without gaps or lumps, whichever
// way it runs.
TEST_P(RasterLines, TakeOnePixelAStepNearestTheTrueLine) {
  const LineCase& c = GetParam();
  Raster raster(40, 40, kGround);
  raster.Line(c.x0, c.y0, c.x1, c.y1, kInk, 1);
  const bool along_x = std::abs(c.x1 - c.x0) >= std::abs(c.y1 - c.y0);
  int inked = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      if (raster.At(x, y) != kInk) continue;
      ++inked;
      const double along = along_x ? x : y;
      const double across = along_x ? y : x;
      const double from = along_x ? c.x0 : c.y0;
      const double to = along_x ? c.x1 : c.y1;
      const double from_across = along_x ? c.y0 : c.x0;
      const double to_across = along_x ? c.y1 : c.x1;
      ASSERT_GE(along, std::min(from, to)) << x << ", " << y;
      ASSERT_LE(along, std::max(from, to)) << x << ", " << y;
      const double t = from == to ? 0 : (along - from) / (to - from);
      EXPECT_LE(std::abs(across - (from_across + t * (to_across - from_across))), 0.5)
          << x << ", " << y;
    }
  }
  EXPECT_EQ(inked, std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0)) + 1);
  EXPECT_EQ(raster.At(c.x0, c.y0), kInk);
  EXPECT_EQ(raster.At(c.x1, c.y1), kInk);
}

INSTANTIATE_TEST_SUITE_P(Directions, RasterLines,
                         ::testing::Values(LineCase{"Right", 3, 10, 30, 10},
                                           LineCase{"Up", 5, 35, 5, 2},
                                           LineCase{"Diagonal", 2, 2, 20, 20},
                                           LineCase{"ShallowRightDown", 1, 4, 37, 17},
                                           LineCase{"ShallowLeftUp", 37, 17, 1, 4},
                                           LineCase{"SteepLeftDown", 20, 0, 11, 39},
                                           LineCase{"SteepRightUp", 11, 39, 20, 0},
                                           LineCase{"OnePixel", 8, 8, 8, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// A weight of 2 covers the pixels above and left of the line's own, as an
// SVG stroke of 2 centred on a whole coordinate does.
TEST(Raster, LineOfWeightTwoCoversThePixelsBeforeItsOwn) {
  Raster raster(10, 10, kGround);
  raster.Line(2, 5, 7, 5, kInk, 2);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(raster.At(x, y) == kInk, x >= 1 && x <= 7 && (y == 4 || y == 5)) << x << ", " << y;
    }
  }
}

// Drawing beyond the edges leaves the pixels inside as they should be and
// touches nothing else.
TEST(Raster, LeavesOutWhatFallsOutside) {
  Raster raster(4, 3, kGround);
  raster.Line(-5, 1, 10, 1, kInk, 1);
  raster.Column(2, -10, 10, kInk);
  raster.Text(-100, -100, "far away", kInk, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(raster.At(x, y) == kInk, y == 1 || x == 2) << x << ", " << y;
    }
  }
}

// A glyph each for ASCII 33 to 126, none the same as another, within the
// glyph's width; the space blank.
TEST(BitmapFont, GivesEachPrintableCharacterItsOwnGlyph) {
  std::set<Glyph> seen;
  for (char c = '!'; c <= '~'; ++c) {
    const Glyph& glyph = GlyphOf(c);
    EXPECT_TRUE(std::any_of(glyph.begin(), glyph.end(), [](auto row) { return row != 0; })) << c;
    EXPECT_TRUE(std::all_of(glyph.begin(), glyph.end(), [](auto row) { return row < 32; })) << c;
    EXPECT_TRUE(seen.insert(glyph).second) << c << " looks like another character";
  }
  EXPECT_EQ(GlyphOf(' '), Glyph{});
}

// Each UTF-8 sequence beyond ASCII, each control character and each
// Latin-1 letter (not UTF-8) shows as one "?".
TEST(Raster, ShowsACharacterItHasNoGlyphForAsAQuestionMark) {
  Raster question(40, 12, kGround);
  question.Text(1, 9, "a???b", kInk, 1);
  for (const std::string text : {"a\xc3\xa9\xf0\x9f\x8e\xb5\xe2\x82\xac"
                                 "b",
                                 "a\x01\t\x1b"
                                 "b",
                                 "a\xe9\xe9\xe9"
                                 "b"}) {
    Raster raster(40, 12, kGround);
    raster.Text(1, 9, text, kInk, 1);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 40; ++x) ASSERT_EQ(raster.At(x, y), question.At(x, y)) << text;
    }
    EXPECT_EQ(Raster::TextWidth(text, 2), Raster::TextWidth("a???b", 2));
  }
}

}  // namespace
}  // namespace morvelin::picture
