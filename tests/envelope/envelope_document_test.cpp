#include "envelope/envelope_document.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/documents.h"

namespace morvelin::envelope {
namespace {

struct ValueCase {
  int byte;
  const char* text;
  friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << "byte " << c.byte; }
};

class PointValueTextTable : public testing::TestWithParam<ValueCase> {};

TEST_P(PointValueTextTable, MatchesTheDocumentedText) {
  EXPECT_EQ(PointValueText(static_cast<std::uint8_t>(GetParam().byte)), GetParam().text);
}

// 178, 180, 227 and 230 are the bytes a double-precision quotient gets wrong.
INSTANTIATE_TEST_SUITE_P(
    DocumentedBytes, PointValueTextTable,
    testing::Values(ValueCase{0, "0.000000000000000"}, ValueCase{1, "0.00392156862745098"},
                    ValueCase{2, "0.00784313725490196"}, ValueCase{3, "0.0117647058823529"},
                    ValueCase{17, "0.0666666666666667"}, ValueCase{51, "0.2"},
                    ValueCase{82, "0.32156862745098"}, ValueCase{127, "0.498039215686275"},
                    ValueCase{128, "0.501960784313725"}, ValueCase{178, "0.698039215686275"},
                    ValueCase{180, "0.705882352941176"}, ValueCase{227, "0.890196078431373"},
                    ValueCase{230, "0.901960784313725"}, ValueCase{254, "0.996078431372549"},
                    ValueCase{255, "1"}));

// The fixture is written by make_point_values.py with exact decimal arithmetic.
TEST(PointValueText, AllBytesMatchTheIndependentFixture) {
  std::ifstream fixture(test_support::FixturePath("point-values.txt"));
  ASSERT_TRUE(fixture) << "missing fixture point-values.txt";
  int byte = 0;
  std::string text;
  int rows = 0;
  while (fixture >> byte >> text) {
    ASSERT_EQ(byte, rows);
    EXPECT_EQ(PointValueText(static_cast<std::uint8_t>(byte)), text) << "byte " << byte;
    ++rows;
  }
  EXPECT_EQ(rows, 256);
}

TEST(PointValueText, DoesNotDependOnTheProcessLocale) {
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps generates it)";
  }
  EXPECT_EQ(PointValueText(51), "0.2");
  EXPECT_EQ(PointLine(7, 128), "    <Point>7,0.501960784313725</Point>");
  std::setlocale(LC_ALL, "C");
}

TEST(EnvelopeHeaderLines, HoldsTheFixedElementsAndLengthOfLastIndex) {
  const auto header = EnvelopeHeaderLines(44);
  const std::array<std::string, 7> expected = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
      "<Envelope doc_version=\"0\">",
      "  <PlayMode>Curve</PlayMode>",
      "  <Length>43</Length>",
      "  <ValueQuantum>0.0</ValueQuantum>",
      "  <Polarity>Bipolar</Polarity>",
      "  <Points>",
  };
  EXPECT_EQ(header, expected);
}

TEST(EnvelopeHeaderLines, LengthIsSixtyFourBit) {
  EXPECT_EQ(EnvelopeHeaderLines(1)[3], "  <Length>0</Length>");
  EXPECT_EQ(EnvelopeHeaderLines(5'000'000'001)[3], "  <Length>5000000000</Length>");
}

struct StyleCase {
  EnvelopeStyle style;
  const char* play_mode_line;
  const char* polarity_line;
  friend void PrintTo(const StyleCase& c, std::ostream* os) {
    *os << c.play_mode_line << " " << c.polarity_line;
  }
};

class StyledHeader : public testing::TestWithParam<StyleCase> {};

TEST_P(StyledHeader, NamesPlayModeAndPolarityAndKeepsTheRest) {
  const StyleCase& c = GetParam();
  const std::array<std::string, 7> expected = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
      "<Envelope doc_version=\"0\">",
      c.play_mode_line,
      "  <Length>16383</Length>",
      "  <ValueQuantum>0.0</ValueQuantum>",
      c.polarity_line,
      "  <Points>",
  };
  EXPECT_EQ(EnvelopeHeaderLines(16384, c.style), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, StyledHeader,
    testing::Values(StyleCase{{}, "  <PlayMode>Curve</PlayMode>", "  <Polarity>Bipolar</Polarity>"},
                    StyleCase{{PlayMode::kPoints, Polarity::kUnipolar},
                              "  <PlayMode>Points</PlayMode>",
                              "  <Polarity>Unipolar</Polarity>"},
                    StyleCase{{PlayMode::kLinear, Polarity::kBipolar},
                              "  <PlayMode>Linear</PlayMode>",
                              "  <Polarity>Bipolar</Polarity>"}));

TEST(EnvelopeTrailerLines, ClosePointsThenEnvelope) {
  const auto trailer = EnvelopeTrailerLines();
  EXPECT_EQ(trailer[0], "  </Points>");
  EXPECT_EQ(trailer[1], "</Envelope>");
}

struct LineCase {
  std::int32_t index;
  int byte;
  const char* line;
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.line; }
};

class PointLineTable : public testing::TestWithParam<LineCase> {};

TEST_P(PointLineTable, JoinsIndexAndValueText) {
  PointLineBuffer buffer;
  const LineCase& c = GetParam();
  EXPECT_EQ(PointLine(c.index, static_cast<std::uint8_t>(c.byte), buffer), c.line);
  EXPECT_EQ(PointLine(c.index, static_cast<std::uint8_t>(c.byte)), c.line);
}

// The first four bytes of a WAV file ("RIFF"), and the widest line there is.
INSTANTIATE_TEST_SUITE_P(
    Lines, PointLineTable,
    testing::Values(LineCase{0, 82, "    <Point>0,0.32156862745098</Point>"},
                    LineCase{1, 73, "    <Point>1,0.286274509803922</Point>"},
                    LineCase{2, 70, "    <Point>2,0.274509803921569</Point>"},
                    LineCase{3, 70, "    <Point>3,0.274509803921569</Point>"},
                    LineCase{0, 0, "    <Point>0,0.000000000000000</Point>"},
                    LineCase{12345, 255, "    <Point>12345,1</Point>"},
                    LineCase{2147483646, 1, "    <Point>2147483646,0.00392156862745098</Point>"}));

struct SizeCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::int64_t lines;
  std::int64_t characters;
  friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class EnvelopeDocumentSizeTable : public testing::TestWithParam<SizeCase> {};

TEST_P(EnvelopeDocumentSizeTable, CountsEveryLineAndCharacter) {
  const DocumentSize size = EnvelopeDocumentSize(GetParam().bytes);
  EXPECT_EQ(size.lines, GetParam().lines);
  EXPECT_EQ(size.characters, GetParam().characters);
  EXPECT_EQ(size.WithLineBreaks(2), GetParam().characters + 2 * GetParam().lines);
}

// Counted by hand: the header is 186 characters with a one-digit Length, the
// trailer 22; "    <Point>0,1</Point>" is 22 characters, a zero's line 38.
INSTANTIATE_TEST_SUITE_P(
    Documents, EnvelopeDocumentSizeTable,
    testing::Values(SizeCase{"OneByte", {255}, 10, 186 + 22 + 22},
                    SizeCase{"TenZeros", std::vector<std::uint8_t>(10, 0), 19, 186 + 10 * 38 + 22},
                    SizeCase{"ElevenBytesReachATwoDigitIndex", std::vector<std::uint8_t>(11, 255),
                             20, 187 + 11 * 22 + 1 + 22}));

// Against the lines themselves, over indices of one to six digits and every
// length of value text.
TEST(EnvelopeDocumentSize, EqualsTheLengthsOfTheLines) {
  std::vector<std::uint8_t> bytes(100'001);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  std::int64_t lines = 0;
  std::int64_t characters = 0;
  const auto count = [&](std::string_view line) {
    ++lines;
    characters += static_cast<std::int64_t>(line.size());
  };
  for (const std::string& line : EnvelopeHeaderLines(static_cast<std::int64_t>(bytes.size()))) {
    count(line);
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    count(PointLine(static_cast<std::int32_t>(i), bytes[i]));
  }
  for (std::string_view line : EnvelopeTrailerLines()) count(line);

  EXPECT_EQ(EnvelopeDocumentSize(bytes), (DocumentSize{lines, characters}));
}

struct SequenceCase {
  const char* what;
  std::int32_t first;
  std::int32_t count;
  friend void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.what; }
};

class PointLineSequenceRun : public testing::TestWithParam<SequenceCase> {};

// Each line as PointLine makes it from the index, whether it is handed out or
// written in place, across every change of digit count (the last eight digits
// are counted apart from the ones before).
TEST_P(PointLineSequenceRun, GivesTheSameLinesAsPointLineInTurn) {
  PointLineSequence handed_out(GetParam().first);
  PointLineSequence in_place(GetParam().first);
  PointLineBuffer buffer;
  std::array<char, kPointLineCapacity> room;
  for (std::int32_t n = 0; n < GetParam().count; ++n) {
    const std::int32_t index = GetParam().first + n;
    const auto byte = static_cast<std::uint8_t>(static_cast<std::uint32_t>(index) * 37);
    const std::string expected(PointLine(index, byte, buffer));
    const std::string_view line = handed_out.Next(byte);
    const std::size_t size = in_place.WriteNext(byte, room.data());
    if (line != expected || std::string_view(room.data(), size) != expected + "\n") {
      FAIL() << "index " << index << ": " << line << " and " << std::string_view(room.data(), size)
             << " instead of " << expected;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Indices, PointLineSequenceRun,
                         testing::Values(SequenceCase{"UpToSevenDigits", 0, 1'100'000},
                                         SequenceCase{"EightToNineDigits", 99'999'000, 2'000},
                                         SequenceCase{"NineToTenDigits", 999'999'000, 2'000},
                                         SequenceCase{"CarryIntoTheTenthDigit", 1'099'999'990, 20},
                                         SequenceCase{"UpToTheLargestIndex", 2'147'483'547, 101}));

struct FloatCase {
  float value;
  const char* text;
  friend void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.text; }
};

class FloatValueTextTable : public testing::TestWithParam<FloatCase> {};

TEST_P(FloatValueTextTable, IsTheShortestPositionalText) {
  EXPECT_EQ(FloatValueText(GetParam().value), GetParam().text);
}

// 0.1f is 0.100000001490116...: its shortest text is "0.1", not 17 digits;
// the smallest subnormal float would be "1e-45" with an exponent.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatValueTextTable,
    testing::Values(FloatCase{0.0F, "0"}, FloatCase{1.0F, "1"}, FloatCase{0.5F, "0.5"},
                    FloatCase{0.1F, "0.1"}, FloatCase{1.0F / 3.0F, "0.33333334"},
                    FloatCase{1.0F / 255.0F, "0.003921569"},
                    FloatCase{std::nextafter(1.0F, 0.0F), "0.99999994"},
                    FloatCase{std::numeric_limits<float>::denorm_min(),
                              "0.000000000000000000000000000000000000000000001"}));

float ReadBackAsFloat(const std::string& text) {
  float value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(error, std::errc()) << text;
  EXPECT_EQ(end, text.data() + text.size()) << text;
  return value;
}

// Checked against the float itself rather than against texts: the text
// reads back as the same float, and no text with one digit less (the value
// cut or rounded up at the last place) does.
TEST(FloatValueText, ReadsBackExactlyAndNoShorterTextDoes) {
  std::mt19937 random(8);
  std::uniform_int_distribution<std::uint32_t> bits(0, 0x3f800000);  // 0 to 1 as bit patterns
  const std::regex positional("0|1|0\\.[0-9]*[1-9]");
  for (int i = 0; i < 20'000; ++i) {
    const std::uint32_t pattern = bits(random);
    float value = 0;
    std::memcpy(&value, &pattern, sizeof value);
    const std::string text = FloatValueText(value);
    ASSERT_TRUE(std::regex_match(text, positional)) << text;
    ASSERT_EQ(ReadBackAsFloat(text), value) << text;
    const std::size_t point = text.find('.');
    if (point == std::string::npos || text.size() <= point + 2) continue;
    const std::string cut = text.substr(0, text.size() - 1);
    std::string up = cut;
    std::size_t at = up.size() - 1;
    while (up[at] == '9') up[at--] = '0';
    if (up[at] != '.') ++up[at];
    EXPECT_NE(ReadBackAsFloat(cut), value) << text;
    if (up[at] != '.') {
      EXPECT_NE(ReadBackAsFloat(up), value) << text;
    }
  }
}

TEST(FloatValueText, DoesNotDependOnTheProcessLocale) {
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps generates it)";
  }
  EXPECT_EQ(FloatValueText(0.25F), "0.25");
  FloatPointLineBuffer buffer;
  EXPECT_EQ(FloatPointLine(3, 0.75F, buffer), "    <Point>3,0.75</Point>");
  std::setlocale(LC_ALL, "C");
}

TEST(FloatPointLine, JoinsIndexAndValueTextUpToTheLongestLine) {
  FloatPointLineBuffer buffer;
  EXPECT_EQ(FloatPointLine(0, 0.0F, buffer), "    <Point>0,0</Point>");
  EXPECT_EQ(FloatPointLine(12345, 1.0F, buffer), "    <Point>12345,1</Point>");
  EXPECT_EQ(FloatPointLine(2147483646, std::numeric_limits<float>::denorm_min(), buffer),
            "    <Point>2147483646,0.000000000000000000000000000000000000000000001</Point>");
}

}  // namespace
}  // namespace morvelin::envelope
