#include "picture/image_files.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morvelin::picture {
namespace {

void PutLittle(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xffU);
}

void PutBig(std::string& out, std::uint32_t value) {
  for (int i = 3; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xffU);
}

constexpr std::uint32_t kBmpHeadersBytes = 14 + 40;
constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dpi

// The file header and the information header of a bitmap of `width` x
// `height` pixels, 24 bits each, its rows `pixel_bytes` in all.
std::string BmpHeaders(std::uint32_t width, std::uint32_t height, std::uint32_t pixel_bytes) {
  std::string headers = "BM";
  PutLittle(headers, kBmpHeadersBytes + pixel_bytes, 4);
  PutLittle(headers, 0, 4);  // reserved
  PutLittle(headers, kBmpHeadersBytes, 4);
  PutLittle(headers, 40, 4);  // BITMAPINFOHEADER's size
  PutLittle(headers, width, 4);
  PutLittle(headers, height, 4);  // positive: the rows from the bottom up
  PutLittle(headers, 1, 2);       // planes
  PutLittle(headers, 24, 2);      // bits a pixel
  PutLittle(headers, 0, 4);       // BI_RGB: not compressed
  PutLittle(headers, pixel_bytes, 4);
  PutLittle(headers, kPixelsPerMetre, 4);
  PutLittle(headers, kPixelsPerMetre, 4);
  PutLittle(headers, 0, 4);  // colours in a palette: none
  PutLittle(headers, 0, 4);  // colours that matter: all
  return headers;
}

// The PNG's CRC-32 (ISO 3309, reflected, polynomial 0xedb88320), a byte at
// a time.
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xedb88320U ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xffffffffU;
  for (const char c : bytes) {
    crc = kCrcTable[(crc ^ static_cast<unsigned char>(c)) & 0xffU] ^ (crc >> 8);
  }
  return crc ^ 0xffffffffU;
}

// zlib's Adler-32; the sums are taken modulo 65521 only every 5552 bytes,
// the most that cannot overflow 32 bits.
std::uint32_t Adler32(std::string_view bytes) {
  constexpr std::uint32_t kBase = 65521;
  constexpr std::size_t kRun = 5552;
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::size_t at = 0; at < bytes.size(); at += kRun) {
    for (const char c : bytes.substr(at, kRun)) {
      a += static_cast<unsigned char>(c);
      b += a;
    }
    a %= kBase;
    b %= kBase;
  }
  return (b << 16) | a;
}

constexpr std::size_t kMostBlockBytes = 65535;

// Appends `data` as a zlib stream (RFC 1950) of stored deflate blocks (RFC
// 1951), each of kMostBlockBytes at most.
void PutStoredZlib(std::string& out, std::string_view data) {
  out += "\x78\x01";  // deflate in a 32 KiB window; no dictionary
  std::size_t at = 0;
  do {
    const std::string_view block = data.substr(at, kMostBlockBytes);
    at += block.size();
    out += static_cast<char>(at == data.size() ? 1 : 0);  // the last block, or not; stored
    PutLittle(out, static_cast<std::uint32_t>(block.size()), 2);
    PutLittle(out, ~static_cast<std::uint32_t>(block.size()), 2);
    out += block;
  } while (at < data.size());
  PutBig(out, Adler32(data));
}

// Appends a chunk of `type` whose data `put` appends.
template <typename Put>
void PutChunk(std::string& png, std::string_view type, const Put& put) {
  const std::size_t length_at = png.size();
  PutBig(png, 0);  // the data's length, once known
  const std::size_t typed_at = png.size();
  png += type;
  put(png);
  const auto length = static_cast<std::uint32_t>(png.size() - typed_at - type.size());
  for (std::size_t i = 0; i < 4; ++i) {
    png[length_at + i] = static_cast<char>((length >> (24 - 8 * i)) & 0xffU);
  }
  PutBig(png, Crc32(std::string_view(png).substr(typed_at)));
}

// The PNG's rows from the top, each its filter byte (0: none) and then red,
// green and blue a pixel.
std::string Scanlines(const Raster& raster) {
  const std::size_t row_bytes = 1 + 3 * static_cast<std::size_t>(raster.width());
  std::string rows(row_bytes * static_cast<std::size_t>(raster.height()), '\0');
  char* out = rows.data();
  for (int y = 0; y < raster.height(); ++y) {
    ++out;
    for (int x = 0; x < raster.width(); ++x) {
      const Colour pixel = raster.At(x, y);
      *out++ = static_cast<char>(pixel.red);
      *out++ = static_cast<char>(pixel.green);
      *out++ = static_cast<char>(pixel.blue);
    }
  }
  return rows;
}

}  // namespace

std::string BmpFile(const Raster& raster) {
  const auto width = static_cast<std::uint32_t>(raster.width());
  const auto height = static_cast<std::uint32_t>(raster.height());
  const std::uint32_t row_bytes = (width * 3 + 3) / 4 * 4;
  std::string bmp = BmpHeaders(width, height, row_bytes * height);
  bmp.resize(bmp.size() + std::size_t{row_bytes} * height, '\0');  // padding stays 0
  for (int y = 0; y < raster.height(); ++y) {
    const std::size_t from_bottom = height - 1 - static_cast<std::uint32_t>(y);
    char* out = bmp.data() + kBmpHeadersBytes + from_bottom * row_bytes;
    for (int x = 0; x < raster.width(); ++x) {
      const Colour pixel = raster.At(x, y);
      *out++ = static_cast<char>(pixel.blue);
      *out++ = static_cast<char>(pixel.green);
      *out++ = static_cast<char>(pixel.red);
    }
  }
  return bmp;
}

std::string PngFile(const Raster& raster) {
  const std::string rows = Scanlines(raster);
  std::string png = "\x89PNG\r\n\x1a\n";
  png.reserve(rows.size() + (rows.size() / kMostBlockBytes + 1) * 5 + 64);
  PutChunk(png, "IHDR", [&](std::string& header) {
    PutBig(header, static_cast<std::uint32_t>(raster.width()));
    PutBig(header, static_cast<std::uint32_t>(raster.height()));
    // 8 bits a channel, RGB, deflate, the one filter method, not interlaced.
    header += std::string_view("\x08\x02\x00\x00\x00", 5);
  });
  PutChunk(png, "IDAT", [&](std::string& data) { PutStoredZlib(data, rows); });
  PutChunk(png, "IEND", [](std::string& /*none*/) {});
  return png;
}

}  // namespace morvelin::picture
