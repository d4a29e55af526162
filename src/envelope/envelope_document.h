#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvelin {

// The envelope document: the automation envelope as the tracker's envelope
// editor takes it pasted as XML, one element per line. A document for N bytes
// is the 7 header lines, one Point line per byte in file order, then the 2
// trailer lines. Every text is ASCII and independent of the process locale.

inline constexpr std::size_t kEnvelopeHeaderLineCount = 7;
inline constexpr std::size_t kEnvelopeTrailerLineCount = 2;

// Lines 1 to 7; `Length` holds byte_count - 1, the index of the last Point.
std::array<std::string, kEnvelopeHeaderLineCount> EnvelopeHeaderLines(std::int64_t byte_count);

// "  </Points>" then "</Envelope>".
std::array<std::string_view, kEnvelopeTrailerLineCount> EnvelopeTrailerLines();

// byte / 255 rounded half up to 15 significant digits, positional notation,
// "." as separator, trailing zeros dropped; 0 gives "0.000000000000000" and 255
// gives "1". The texts are computed exactly, once, at compile time.
std::string_view PointValueText(std::uint8_t byte);

// Room for the longest Point line: 11 + 10 index digits + 1 + 19 + 8 = 49.
inline constexpr std::size_t kPointLineCapacity = 64;
using PointLineBuffer = std::array<char, kPointLineCapacity>;

// "    <Point>" + index + "," + PointValueText(byte) + "</Point>", written into
// `buffer` without allocating; the view stays valid until the buffer is reused.
std::string_view PointLine(std::int32_t index, std::uint8_t byte, PointLineBuffer& buffer);

// The same line as an owned string, for callers off the per-byte path.
std::string PointLine(std::int32_t index, std::uint8_t byte);

// The Point lines for indices 0, 1, 2, ... in turn, each the same text as
// PointLine. It counts the index up in decimal in place instead of converting
// every index from binary, which is most of the cost of a line.
class PointLineSequence {
 public:
  PointLineSequence();
  // The line of the next index; the view stays valid until the next call.
  std::string_view Next(std::uint8_t byte);

 private:
  void CountUp();

  PointLineBuffer buffer_;
  std::size_t digits_end_;
  bool started_ = false;
};

}  // namespace morvelin
