#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "picture/image_files.h"
#include "picture/raster.h"

namespace morvelin::picture {
namespace {

using namespace std::string_literals;

constexpr Colour kGround{0x10, 0x20, 0x30};

// The files below were written by Python's struct and zlib (zlib.crc32 and
// zlib.compress at level 0, which stores), not by this program.

// 3 x 2: each row of 9 bytes padded to 12; the bottom row first.
TEST(BmpFile, WritesTheHeadersAndTheRowsFromTheBottomPadded) {
  Raster raster(3, 2, kGround);
  raster.Plot(0, 0, {0xff, 0, 0});
  raster.Plot(2, 1, {1, 2, 3});
  EXPECT_EQ(BmpFile(raster),
            "\x42\x4d\x4e\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x03\x00\x00"
            "\x00\x02\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x18\x00\x00\x00\x13\x0b\x00\x00"
            "\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
            "\x30\x20\x10\x30\x20\x10\x03\x02\x01\x00\x00\x00"
            "\x00\x00\xff\x30\x20\x10\x30\x20\x10\x00\x00\x00"s);
}

TEST(PngFile, WritesTheChunksAndAStoredZlibStream) {
  Raster raster(2, 2, kGround);
  raster.Plot(1, 0, {0xff, 0, 0});
  raster.Plot(0, 1, {1, 2, 3});
  EXPECT_EQ(PngFile(raster),
            "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a"
            "\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x02\x00\x00\x00"
            "\xfd\xd4\x9a\x73"
            "\x00\x00\x00\x19\x49\x44\x41\x54\x78\x01\x01\x0e\x00\xf1\xff"
            "\x00\x10\x20\x30\xff\x00\x00\x00\x01\x02\x03\x10\x20\x30"
            "\x0f\x20\x01\xc6\xeb\xd1\xdd\x30"
            "\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82"s);
}

std::uint32_t Big(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint32_t Little16(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

// CRC-32 by its definition, a bit at a time.
std::uint32_t BitwiseCrc32(std::string_view bytes) {
  std::uint32_t crc = 0xffffffffU;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1U) != 0 ? 0xedb88320U : 0);
  }
  return ~crc;
}

// Adler-32 by its definition, the sums reduced at every byte.
std::uint32_t PlainAdler32(std::string_view bytes) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char c : bytes) {
    a = (a + static_cast<unsigned char>(c)) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// A picture's worth (1000 x 400: 1,200,400 bytes of rows, 19 blocks) read
// back as a reader would: every chunk's CRC, the blocks' lengths, one last
// block, the Adler-32, and the rows, unfiltered, holding the pixels.
TEST(PngFile, SplitsALargeRasterIntoBlocksAReaderJoins) {
  Raster raster(1000, 400, kGround);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 1000; x += 1 + y % 7) {
      raster.Plot(x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7});
    }
  }
  const std::string png = PngFile(raster);
  ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  std::string zlib;
  std::size_t at = 8;
  std::string types;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = Big(png, at);
    ASSERT_LE(at + 12 + length, png.size());
    const std::string_view typed = std::string_view(png).substr(at + 4, 4 + length);
    EXPECT_EQ(Big(png, at + 8 + length), BitwiseCrc32(typed)) << typed.substr(0, 4);
    types += std::string(typed.substr(0, 4)) + " ";
    if (typed.starts_with("IDAT")) zlib += typed.substr(4);
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size());
  EXPECT_EQ(types, "IHDR IDAT IEND ");

  ASSERT_EQ(zlib.substr(0, 2), "\x78\x01");
  std::string rows;
  int blocks = 0;
  for (at = 2; at + 5 <= zlib.size();) {
    const char flags = zlib[at];
    const std::uint32_t length = Little16(zlib, at + 1);
    ASSERT_EQ(Little16(zlib, at + 3), ~length & 0xffffU);
    rows += zlib.substr(at + 5, length);
    at += 5 + length;
    ++blocks;
    if (flags == 1) break;
    ASSERT_EQ(flags, 0);
  }
  EXPECT_EQ(blocks, 19);
  ASSERT_EQ(at + 4, zlib.size());
  EXPECT_EQ(Big(zlib, at), PlainAdler32(rows));

  ASSERT_EQ(rows.size(), 400U * 3001U);
  for (int y = 0; y < 400; ++y) {
    const auto row = static_cast<std::size_t>(y) * 3001;
    EXPECT_EQ(rows[row], '\0') << "filter of row " << y;
    for (int x = 0; x < 1000; ++x) {
      const Colour pixel = raster.At(x, y);
      ASSERT_EQ(rows.substr(row + 1 + 3 * static_cast<std::size_t>(x), 3),
                (std::string{static_cast<char>(pixel.red), static_cast<char>(pixel.green),
                             static_cast<char>(pixel.blue)}))
          << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace morvelin::picture
