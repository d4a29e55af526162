#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace morvelin::picture {

struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend bool operator==(const Colour&, const Colour&) = default;
};

// The colour that SVG writes "#rrggbb" (lower case hex digits).
constexpr Colour HexColour(std::string_view hex) {
  const auto digit = [&](std::size_t at) {
    const char c = hex[at];
    return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  };
  const auto byte = [&](std::size_t at) {
    return static_cast<std::uint8_t>(digit(at) * 16 + digit(at + 1));
  };
  return {byte(1), byte(3), byte(5)};
}

// A picture as rows of pixels from the top, drawn with whole pixels: what
// falls outside it is left out.
class Raster {
 public:
  Raster(int width, int height, Colour ground);

  int width() const { return width_; }
  int height() const { return height_; }
  // (x, y) must be inside.
  Colour At(int x, int y) const { return pixels_[Index(x, y)]; }

  void Plot(int x, int y, Colour colour);
  // The pixels from `top` to `bottom` of column `x`, both included.
  void Column(int x, int top, int bottom, Colour colour);
  // The pixels from `left` to `right` of row `y`, both included.
  void Row(int y, int left, int right, Colour colour);
  // A line from one pixel to another, `weight` pixels square at each step:
  // a weight of 2 covers the pixels above and left of the one on the line.
  void Line(int x0, int y0, int x1, int y1, Colour colour, int weight);
  // `text` in the built-in font, each of its pixels `scale` pixels square,
  // from `left`, standing on the row above `baseline`. A character beyond
  // ASCII (each UTF-8 sequence) or a control character shows as "?".
  void Text(int left, int baseline, std::string_view text, Colour colour, int scale);

  // How wide Text draws `text`.
  static int TextWidth(std::string_view text, int scale);

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }
  void Block(int left, int top, int size, Colour colour);

  int width_;
  int height_;
  std::vector<Colour> pixels_;
};

}  // namespace morvelin::picture
