#include "envelope/envelope_document.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace morvelin::envelope {
namespace {

constexpr std::string_view kPointOpen = "    <Point>";
constexpr std::string_view kPointClose = "</Point>";

// A value text followed by "</Point>", padded so that a Point line can copy
// the whole tail with one fixed-size copy and then advance by its length.
struct ValueText {
  static constexpr std::size_t kPadded = 32;
  std::array<char, kPadded> chars{};
  std::uint8_t size = 0;

  constexpr void Push(char c) { chars[size++] = c; }
  constexpr std::string_view View() const { return {chars.data(), size}; }
  constexpr std::size_t TailSize() const { return size + kPointClose.size(); }
};

constexpr int kSignificantDigits = 15;

// byte / 255 by long division on integers: exact, so the texts cannot depend
// on the width of the compiler's floating-point types.
constexpr ValueText MakeValueText(int byte) {
  ValueText text;
  if (byte == 0) {
    for (char c : std::string_view("0.000000000000000")) text.Push(c);
    return text;
  }
  if (byte == 255) {
    text.Push('1');
    return text;
  }
  // One digit beyond the kept ones decides the rounding; no quotient b / 255
  // has a tail of exactly 5000..., so half up on that digit is exact.
  int leading_zeros = 0;
  std::array<int, kSignificantDigits + 1> digits{};
  int count = 0;
  int remainder = byte;
  while (count < kSignificantDigits + 1) {
    remainder *= 10;
    const int digit = remainder / 255;
    remainder %= 255;
    if (count == 0 && digit == 0) {
      ++leading_zeros;
    } else {
      digits[count++] = digit;
    }
  }
  bool carry = digits[kSignificantDigits] >= 5;
  for (int i = kSignificantDigits - 1; i >= 0 && carry; --i) {
    digits[i] = (digits[i] + 1) % 10;
    carry = digits[i] == 0;
  }
  int kept = kSignificantDigits;
  if (carry) {  // 0.0999... rounded up to 0.1: one place higher.
    digits[0] = 1;
    kept = 1;
    --leading_zeros;
  }
  while (kept > 1 && digits[kept - 1] == 0) --kept;
  text.Push('0');
  text.Push('.');
  for (int i = 0; i < leading_zeros; ++i) text.Push('0');
  for (int i = 0; i < kept; ++i) text.Push(static_cast<char>('0' + digits[i]));
  return text;
}

constexpr ValueText MakeValueTextWithClose(int byte) {
  ValueText text = MakeValueText(byte);
  for (std::size_t i = 0; i < kPointClose.size(); ++i) text.chars[text.size + i] = kPointClose[i];
  return text;
}

constexpr std::array<ValueText, 256> MakeValueTexts() {
  std::array<ValueText, 256> texts{};
  for (int byte = 0; byte < 256; ++byte) texts[byte] = MakeValueTextWithClose(byte);
  return texts;
}

constexpr std::array<ValueText, 256> kValueTexts = MakeValueTexts();

constexpr std::array<std::uint8_t, 256> kValueTextSizes = [] {
  std::array<std::uint8_t, 256> sizes{};
  for (std::size_t byte = 0; byte < sizes.size(); ++byte) sizes[byte] = kValueTexts[byte].size;
  return sizes;
}();

static_assert(kPointOpen.size() + 10 + 1 + ValueText::kPadded <= kPointLineCapacity,
              "a Point line with the padded tail must fit its buffer");
// PointLineSequence writes two digits at most, then eight at once, then the
// comma and the padded tail.
static_assert(kPointOpen.size() + 2 + 8 + 1 + ValueText::kPadded <= kPointLineCapacity,
              "the padded writes of a Point line must fit its room");

}  // namespace

std::string_view PlayModeText(PlayMode mode) {
  switch (mode) {
    case PlayMode::kPoints:
      return "Points";
    case PlayMode::kLinear:
      return "Linear";
    case PlayMode::kCurve:
      break;
  }
  return "Curve";
}

std::string_view PolarityText(Polarity polarity) {
  return polarity == Polarity::kUnipolar ? "Unipolar" : "Bipolar";
}

std::array<std::string, kEnvelopeHeaderLineCount> EnvelopeHeaderLines(std::int64_t byte_count) {
  return EnvelopeHeaderLines(byte_count, EnvelopeStyle{});
}

std::array<std::string, kEnvelopeHeaderLineCount> EnvelopeHeaderLines(std::int64_t point_count,
                                                                      EnvelopeStyle style) {
  return {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
      "<Envelope doc_version=\"0\">",
      "  <PlayMode>" + std::string(PlayModeText(style.play_mode)) + "</PlayMode>",
      "  <Length>" + std::to_string(point_count - 1) + "</Length>",
      "  <ValueQuantum>0.0</ValueQuantum>",
      "  <Polarity>" + std::string(PolarityText(style.polarity)) + "</Polarity>",
      "  <Points>",
  };
}

std::array<std::string_view, kEnvelopeTrailerLineCount> EnvelopeTrailerLines() {
  return {"  </Points>", "</Envelope>"};
}

std::string_view PointValueText(std::uint8_t byte) { return kValueTexts[byte].View(); }

std::string_view PointLine(std::int32_t index, std::uint8_t byte, PointLineBuffer& buffer) {
  std::memcpy(buffer.data(), kPointOpen.data(), kPointOpen.size());
  char* out =
      std::to_chars(buffer.data() + kPointOpen.size(), buffer.data() + buffer.size(), index).ptr;
  *out++ = ',';
  const ValueText& tail = kValueTexts[byte];
  std::memcpy(out, tail.chars.data(), ValueText::kPadded);
  out += tail.TailSize();
  return {buffer.data(), static_cast<std::size_t>(out - buffer.data())};
}

std::string PointLine(std::int32_t index, std::uint8_t byte) {
  PointLineBuffer buffer;
  return std::string(PointLine(index, byte, buffer));
}

std::string FloatValueText(float value) {
  std::array<char, kFloatPointLineCapacity> text;
  const char* end =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed).ptr;
  return {text.data(), static_cast<std::size_t>(end - text.data())};
}

std::string_view FloatPointLine(std::int32_t index, float value, FloatPointLineBuffer& buffer) {
  char* const last = buffer.data() + buffer.size();
  std::memcpy(buffer.data(), kPointOpen.data(), kPointOpen.size());
  char* out = std::to_chars(buffer.data() + kPointOpen.size(), last, index).ptr;
  *out++ = ',';
  out = std::to_chars(out, last, value, std::chars_format::fixed).ptr;
  std::memcpy(out, kPointClose.data(), kPointClose.size());
  out += kPointClose.size();
  return {buffer.data(), static_cast<std::size_t>(out - buffer.data())};
}

DocumentSize EnvelopeDocumentSize(std::span<const std::uint8_t> bytes) {
  const auto count = static_cast<std::int64_t>(bytes.size());
  DocumentSize size;
  size.lines = static_cast<std::int64_t>(kEnvelopeHeaderLineCount) + count +
               static_cast<std::int64_t>(kEnvelopeTrailerLineCount);
  for (const std::string& line : EnvelopeHeaderLines(count)) {
    size.characters += static_cast<std::int64_t>(line.size());
  }
  for (std::string_view line : EnvelopeTrailerLines()) {
    size.characters += static_cast<std::int64_t>(line.size());
  }
  // Every Point line is "    <Point>", the index, ",", the value text and
  // "</Point>". The indices 0 .. count - 1 have one digit up to 9, two up to
  // 99, and so on.
  size.characters += count * static_cast<std::int64_t>(kPointOpen.size() + 1 + kPointClose.size());
  for (std::int64_t first = 0, last = 9, digits = 1; first < count;
       first = last + 1, last = last * 10 + 9, ++digits) {
    size.characters += (std::min(last, count - 1) - first + 1) * digits;
  }
  // Eight bytes at a time into eight running sums, so that neither the loads
  // nor the additions wait for one another.
  std::array<std::int64_t, 8> value_characters{};
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    for (std::size_t lane = 0; lane < 8; ++lane) {
      value_characters[lane] += kValueTextSizes[(word >> (8 * lane)) & 0xFF];
    }
  }
  for (; i < bytes.size(); ++i) value_characters[0] += kValueTextSizes[bytes[i]];
  for (const std::int64_t sum : value_characters) size.characters += sum;
  return size;
}

namespace {

// Counts up by one the decimal number in `digits` (ASCII, units in the
// lowest byte, `count` digits, zero bytes above them). Returns false when
// all eight were 9 and carry out, each now 0.
bool CountUpDigits(std::uint64_t& digits, int& count) {
  for (int k = 0; k < 8; ++k) {
    const int shift = 8 * k;
    if (((digits >> shift) & 0xFF) == '9') {
      digits -= std::uint64_t{9} << shift;
      continue;
    }
    if (k < count) {
      digits += std::uint64_t{1} << shift;
    } else {
      digits |= std::uint64_t{'1'} << shift;
      ++count;
    }
    return true;
  }
  return false;
}

// Writes the `count` digits of `digits` (as CountUpDigits keeps them), most
// significant first, with one eight-byte store; returns the end of them.
char* WriteDigits(std::uint64_t digits, int count, char* out) {
  const std::uint64_t in_order = __builtin_bswap64(digits) >> (8 * (8 - count));
  std::memcpy(out, &in_order, sizeof in_order);
  return out + count;
}

}  // namespace

PointLineSequence::PointLineSequence(std::int32_t first) {
  std::array<char, 16> text;
  const char* end = std::to_chars(text.data(), text.data() + text.size(), first).ptr;
  const int digits = static_cast<int>(end - text.data());
  for (int i = 0; i < digits; ++i) {
    const auto digit = static_cast<std::uint64_t>(static_cast<unsigned char>(end[-1 - i]));
    if (i < 8) {
      low_ |= digit << (8 * i);
    } else {
      high_ |= digit << (8 * (i - 8));
    }
  }
  low_digits_ = std::min(digits, 8);
  high_digits_ = digits - low_digits_;
}

void PointLineSequence::CountUp() {
  if (!CountUpDigits(low_, low_digits_)) CountUpDigits(high_, high_digits_);
}

std::size_t PointLineSequence::WriteNext(std::uint8_t byte, char* out) {
  // Nine indices in ten only step their units digit.
  if (started_) {
    if ((low_ & 0xFF) != '9') {
      ++low_;
    } else {
      CountUp();
    }
  }
  started_ = true;
  char* at = out;
  std::memcpy(at, kPointOpen.data(), kPointOpen.size());
  at += kPointOpen.size();
  if (high_digits_ > 0) at = WriteDigits(high_, high_digits_, at);
  at = WriteDigits(low_, low_digits_, at);
  *at++ = ',';
  const ValueText& tail = kValueTexts[byte];
  std::memcpy(at, tail.chars.data(), ValueText::kPadded);
  at += tail.TailSize();
  *at++ = '\n';
  return static_cast<std::size_t>(at - out);
}

std::size_t PointLineSequence::WriteEach(std::span<const std::uint8_t> bytes, char* out) {
  std::size_t used = 0;
  for (const std::uint8_t byte : bytes) used += WriteNext(byte, out + used);
  return used;
}

std::string_view PointLineSequence::Next(std::uint8_t byte) {
  const std::size_t size = WriteNext(byte, buffer_.data());
  return {buffer_.data(), size - 1};
}

}  // namespace morvelin::envelope
