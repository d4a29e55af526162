#include "picture/raster.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "picture/bitmap_font.h"

namespace morvelin::picture {
namespace {

// One character a glyph: ASCII as it is, "?" for the lead byte of each
// longer UTF-8 sequence, nothing for the bytes that continue it.
std::string Characters(std::string_view text) {
  std::string characters;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      characters += c;
    } else if (byte >= 0xc0) {
      characters += '?';
    }
  }
  return characters;
}

constexpr int kGlyphAdvance = kGlyphWidth + 1;

}  // namespace

Raster::Raster(int width, int height, Colour ground)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), ground) {}

void Raster::Plot(int x, int y, Colour colour) {
  if (x >= 0 && x < width_ && y >= 0 && y < height_) pixels_[Index(x, y)] = colour;
}

void Raster::Column(int x, int top, int bottom, Colour colour) {
  if (x < 0 || x >= width_) return;
  for (int y = std::max(0, top); y <= std::min(bottom, height_ - 1); ++y) {
    pixels_[Index(x, y)] = colour;
  }
}

void Raster::Row(int y, int left, int right, Colour colour) {
  if (y < 0 || y >= height_) return;
  for (int x = std::max(0, left); x <= std::min(right, width_ - 1); ++x) {
    pixels_[Index(x, y)] = colour;
  }
}

void Raster::Block(int left, int top, int size, Colour colour) {
  for (int y = top; y < top + size; ++y) Row(y, left, left + size - 1, colour);
}

// Bresenham's: one step along the longer axis at a time, and one along the
// other whenever the error of staying passes half a pixel.
void Raster::Line(int x0, int y0, int x1, int y1, Colour colour, int weight) {
  const int dx = std::abs(x1 - x0);
  const int dy = -std::abs(y1 - y0);
  const int step_x = x0 < x1 ? 1 : -1;
  const int step_y = y0 < y1 ? 1 : -1;
  const int back = weight / 2;
  int error = dx + dy;
  while (true) {
    Block(x0 - back, y0 - back, weight, colour);
    if (x0 == x1 && y0 == y1) return;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += step_x;
    }
    if (twice <= dx) {
      error += dx;
      y0 += step_y;
    }
  }
}

void Raster::Text(int left, int baseline, std::string_view text, Colour colour, int scale) {
  const int top = baseline - kGlyphAscent * scale;
  for (const char c : Characters(text)) {
    const Glyph& glyph = GlyphOf(c);
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        if (((glyph[row] >> (kGlyphWidth - 1 - column)) & 1U) == 0) continue;
        Block(left + column * scale, top + row * scale, scale, colour);
      }
    }
    left += kGlyphAdvance * scale;
  }
}

int Raster::TextWidth(std::string_view text, int scale) {
  const auto characters = static_cast<int>(Characters(text).size());
  return characters == 0 ? 0 : (characters * kGlyphAdvance - 1) * scale;
}

}  // namespace morvelin::picture
