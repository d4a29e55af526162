#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace morvelin::envelope {

// The envelope document: the automation envelope as the tracker's envelope
// editor takes it pasted as XML, one element per line. A document for N bytes
// is the 7 header lines, one Point line per byte in file order, then the 2
// trailer lines. Every text is ASCII and independent of the process locale.

inline constexpr std::size_t kEnvelopeHeaderLineCount = 7;
inline constexpr std::size_t kEnvelopeTrailerLineCount = 2;

// How the tracker draws the line between points.
enum class PlayMode { kPoints, kLinear, kCurve };
// Whether the envelope's middle or its bottom is the rest position.
enum class Polarity { kUnipolar, kBipolar };

// The fixed elements that may vary; the defaults are those of a byte document.
struct EnvelopeStyle {
  PlayMode play_mode = PlayMode::kCurve;
  Polarity polarity = Polarity::kBipolar;

  friend bool operator==(const EnvelopeStyle&, const EnvelopeStyle&) = default;
};

// "Points", "Linear", "Curve"; "Unipolar", "Bipolar": the element texts.
std::string_view PlayModeText(PlayMode mode);
std::string_view PolarityText(Polarity polarity);

// Lines 1 to 7; `Length` holds byte_count - 1, the index of the last Point.
std::array<std::string, kEnvelopeHeaderLineCount> EnvelopeHeaderLines(std::int64_t byte_count);

// The same for an envelope of `point_count` points drawn in `style`.
std::array<std::string, kEnvelopeHeaderLineCount> EnvelopeHeaderLines(std::int64_t point_count,
                                                                      EnvelopeStyle style);

// "  </Points>" then "</Envelope>".
std::array<std::string_view, kEnvelopeTrailerLineCount> EnvelopeTrailerLines();

// byte / 255 rounded half up to 15 significant digits, positional notation,
// "." as separator, trailing zeros dropped; 0 gives "0.000000000000000" and 255
// gives "1". The texts are computed exactly, once, at compile time.
std::string_view PointValueText(std::uint8_t byte);

// How large the whole document for a run's bytes is: its lines and the
// characters in them, line breaks left out (the holder of the text chooses
// those). Known before the first line is written, so the holder can make room
// for the whole text at once.
struct DocumentSize {
  std::int64_t lines = 0;
  std::int64_t characters = 0;

  // The characters with every line, the last one too, followed by a break of
  // `line_break_size` characters.
  std::int64_t WithLineBreaks(std::int64_t line_break_size) const {
    return characters + lines * line_break_size;
  }
  bool operator==(const DocumentSize&) const = default;
};

// The size of the document for `bytes`: the header, one Point line per byte
// and the trailer. `bytes` is not empty and has at most 2^31 - 1 bytes.
DocumentSize EnvelopeDocumentSize(std::span<const std::uint8_t> bytes);

// Room for the longest Point line: 11 + 10 index digits + 1 + 19 + 8 = 49.
inline constexpr std::size_t kPointLineCapacity = 64;
using PointLineBuffer = std::array<char, kPointLineCapacity>;

// "    <Point>" + index + "," + PointValueText(byte) + "</Point>", written into
// `buffer` without allocating; the view stays valid until the buffer is reused.
std::string_view PointLine(std::int32_t index, std::uint8_t byte, PointLineBuffer& buffer);

// The same line as an owned string, for callers off the per-byte path.
std::string PointLine(std::int32_t index, std::uint8_t byte);

// The tracker keeps envelope values as 32-bit floats, so a value that is not a
// byte's is written as the shortest positional text that reads back as the
// same float: "." as separator whatever the locale, never an exponent, "0"
// and "1" at the ends. `value` lies in [0, 1] and is not -0.
std::string FloatValueText(float value);

// Room for the longest Point line with a float value: the longest text of a
// float in [0, 1] is "0." and 45 digits (the smallest subnormal float);
// 11 + 10 + 1 + 47 + 8 = 77.
inline constexpr std::size_t kFloatPointLineCapacity = 96;
using FloatPointLineBuffer = std::array<char, kFloatPointLineCapacity>;

// "    <Point>" + index + "," + FloatValueText(value) + "</Point>", written
// into `buffer`; the view stays valid until the buffer is reused.
std::string_view FloatPointLine(std::int32_t index, float value, FloatPointLineBuffer& buffer);

// The Point lines for indices first, first + 1, ... in turn, each the same
// text as PointLine. It counts the index up in decimal, in registers, instead
// of converting every index from binary, which is most of the cost of a
// line; and it can write each line where it is to stay, so that nothing
// reads a line back right after it was written (the processor makes such a
// read wait for the writes, which costs more than the line itself).
class PointLineSequence {
 public:
  // `first` >= 0.
  explicit PointLineSequence(std::int32_t first = 0);
  // The line of the next index; the view stays valid until the next call.
  std::string_view Next(std::uint8_t byte);
  // The same line followed by "\n", written at `out`, which has room for
  // kPointLineCapacity characters (the writes go beyond the line; what lies
  // beyond it is left undefined). Returns the line's size with its break.
  std::size_t WriteNext(std::uint8_t byte, char* out);
  // The lines of `bytes` in turn, each followed by "\n", written at `out`,
  // which has room for kPointLineCapacity characters per byte. Returns the
  // characters written.
  std::size_t WriteEach(std::span<const std::uint8_t> bytes, char* out);

 private:
  void CountUp();

  // The index's decimal digits in ASCII, units in the lowest byte, zero
  // bytes above the last digit: the last eight digits in `low_`, the ones
  // before them (two at most) in `high_`.
  std::uint64_t low_ = 0;
  std::uint64_t high_ = 0;
  int low_digits_ = 0;
  int high_digits_ = 0;
  bool started_ = false;
  PointLineBuffer buffer_;
};

}  // namespace morvelin::envelope
