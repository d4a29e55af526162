#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "envelope/envelope_document.h"
#include "picture/envelope_picture.h"

namespace morvelin::picture {
namespace {

struct EscapeCase {
  const char* name;
  std::string text;
  std::string escaped;
};

class XmlEscapedCases : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(XmlEscapedCases, GivesTextAnXmlParserTakesAsItWas) {
  EXPECT_EQ(XmlEscaped(GetParam().text), GetParam().escaped);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, XmlEscapedCases,
    ::testing::Values(
        EscapeCase{"Plain", "kick 01.wav", "kick 01.wav"},
        EscapeCase{"Markup", "a&b<c>\"d'", "a&amp;b&lt;c&gt;&quot;d&apos;"},
        EscapeCase{"BeyondAscii", "caf\xc3\xa9 \xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xf0\x9f\x8e\xb5"},
        EscapeCase{"ControlCharacters", std::string("a\x1b[2J\nb\0c", 9),
                   "a\xef\xbf\xbd[2J\xef\xbf\xbd"
                   "b\xef\xbf\xbd"
                   "c"},
        EscapeCase{"Latin1Byte", "caf\xe9.wav", "caf\xef\xbf\xbd.wav"},
        EscapeCase{"Overlong", "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
        EscapeCase{"Surrogate", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        EscapeCase{"CutShort", "ab\xe2\x82", "ab\xef\xbf\xbd\xef\xbf\xbd"}),
    [](const auto& info) { return info.param.name; });

// The polyline's points, as "x,y" texts.
std::vector<std::string> CurvePoints(const std::string& svg) {
  const std::string start = "points=\"";
  const std::size_t begin = svg.find(start, svg.find("<polyline")) + start.size();
  const std::string_view list(svg.data() + begin, svg.find('"', begin) - begin);
  std::vector<std::string> points;
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = std::min(list.find(' ', at), list.size());
    points.emplace_back(list.substr(at, end - at));
    at = end + 1;
  }
  return points;
}

struct CurveCase {
  const char* name;
  envelope::PlayMode mode;
  std::int64_t length;
  std::vector<std::pair<std::int64_t, double>> points;
  // x = 56 + 920 t / (length + 1), y = 64 + 288 (1 - v)
  std::vector<std::string> drawn;
};

class CurveCases : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveCases, DrawsThePointsWhereTheirTimesAndValuesStand) {
  EnvelopePicture picture(GetParam().length + 1, GetParam().mode);
  for (const auto& [time, value] : GetParam().points) picture.Add(time, value);
  EXPECT_EQ(CurvePoints(picture.Svg("t", "c", {})), GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, CurveCases,
    ::testing::Values(CurveCase{"CurveGoesStraightToEachPoint",
                                envelope::PlayMode::kCurve,
                                511,
                                {{0, 0.0}, {256, 1.0}},
                                {"56.00,352.00", "516.00,64.00", "976.00,64.00"}},
                      CurveCase{"PointsHoldEachValueToTheNext",
                                envelope::PlayMode::kPoints,
                                511,
                                {{0, 0.0}, {256, 1.0}},
                                {"56.00,352.00", "516.00,352.00", "516.00,64.00", "976.00,64.00"}},
                      CurveCase{
                          "HalfValueHalfWayUp",
                          envelope::PlayMode::kLinear,
                          3,
                          {{0, 0.5}, {1, 0.25}, {3, 0.75}},
                          {"56.00,208.00", "286.00,280.00", "746.00,136.00", "976.00,136.00"}}),
    [](const auto& info) { return info.param.name; });

TEST(EnvelopePicture, KeepsTheOnePeakAmongMorePointsThanColumns) {
  constexpr std::int64_t kPoints = 131072;
  EnvelopePicture picture(kPoints, envelope::PlayMode::kCurve);
  for (std::int64_t time = 0; time < kPoints; ++time) {
    picture.Add(time, time == 70001 ? 1.0 : 0.5);
  }
  const std::vector<std::string> drawn = CurvePoints(picture.Svg("t", "c", {}));
  // A few points a column, not one per time.
  EXPECT_LT(drawn.size(), 4u * 1840u + 2u);
  // x of time 70001: 56 + 920 x 70001 / 131072 = 547.33...
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "547.34,64.00"), drawn.end());
  EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(),
                          [](const std::string& point) { return point.ends_with(",64.00"); }),
            1);
}

TEST(EnvelopePicture, LabelsEverySixteenLinesAndEscapesItsTexts) {
  EnvelopePicture picture(std::int64_t{64} * 256, envelope::PlayMode::kCurve);
  picture.Add(0, 0);
  const std::string svg = picture.Svg("a<b>&c.wav", "64 lines", {});
  for (const char* label : {">0</text>", ">16</text>", ">32</text>", ">48</text>", ">64</text>"}) {
    EXPECT_NE(svg.find(label), std::string::npos) << label;
  }
  EXPECT_EQ(svg.find(">8</text>"), std::string::npos);
  EXPECT_NE(svg.find(">a&lt;b&gt;&amp;c.wav</text>"), std::string::npos);
  EXPECT_NE(svg.find(">64 lines</text>"), std::string::npos);
}

// The texts of the n-th group of centred labels: the lines, then the seconds.
std::vector<std::string> CentredLabels(const std::string& svg, int n) {
  const std::string group = "text-anchor=\"middle\">";
  std::size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    at = svg.find(group, at);
    if (at == std::string::npos) return {};
    at += group.size();
  }
  const std::size_t end = svg.find("</g>", at);
  std::vector<std::string> texts;
  for (std::size_t open = svg.find("\">", at); open < end; open = svg.find("\">", open)) {
    open += 2;
    const std::size_t close = svg.find("</text>", open);
    texts.push_back(svg.substr(open, close - open));
    open = close;
  }
  return texts;
}

struct AxisCase {
  const char* name;
  std::int64_t times;
  TimeAxis axis;
  std::vector<std::string> lines;
  std::vector<std::string> seconds;
};

class TimeAxisCases : public ::testing::TestWithParam<AxisCase> {};

TEST_P(TimeAxisCases, LabelsTheSongsLinesAndSecondsAndBothEnds) {
  EnvelopePicture picture(GetParam().times, envelope::PlayMode::kCurve);
  picture.Add(0, 0.5);
  const std::string svg = picture.Svg("t", "c", GetParam().axis);
  EXPECT_EQ(CentredLabels(svg, 0), GetParam().lines);
  EXPECT_EQ(CentredLabels(svg, 1), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Axes, TimeAxisCases,
    ::testing::Values(
        // 1000 points one time apart: 1000 / 256 = 3.906 lines, no labelled
        // line between the ends.
        AxisCase{"PointsEndBetweenLines", 1000, {}, {"0", "3.91"}, {}},
        // 120 BPM at 4 lines a beat: 0.125 s a line.
        AxisCase{
            "PatternInSeconds",
            std::int64_t{64} * 256,
            {.first_line = 0, .lines_per_beat = 4, .first_second = 0, .seconds_per_line = 0.125},
            {"0", "16", "32", "48", "64"},
            {"0 s", "2 s", "4 s", "6 s", "8 s"}},
        AxisCase{
            "SecondPartOfSixtyFourLines",
            std::int64_t{64} * 256,
            {.first_line = 64, .lines_per_beat = 4, .first_second = 8, .seconds_per_line = 0.125},
            {"64", "80", "96", "112", "128"},
            {"8 s", "10 s", "12 s", "14 s", "16 s"}},
        // Parts of 3 lines: the second from line 3 to 6, no line of 16 in it.
        AxisCase{"SecondPartOfThreeLines",
                 std::int64_t{3} * 256,
                 {.first_line = 3,
                  .lines_per_beat = 4,
                  .first_second = 0.375,
                  .seconds_per_line = 0.125},
                 {"3", "6"},
                 {"0.38 s", "0.75 s"}},
        // 16.5 lines: line 16 stands 28 pixels from the end, too close to
        // read, and gives way to it.
        AxisCase{"LabelTooCloseToTheEnd", 16 * 256 + 128, {}, {"0", "16.5"}, {}}),
    [](const auto& info) { return info.param.name; });

struct PatternCase {
  const char* name;
  std::int64_t lines;
  double first_line;
  std::vector<PatternStart> patterns;
  std::string path;                 // the pattern lines' path, "" for none
  std::vector<std::string> labels;  // the labels drawn, left to right
};

class PatternMarkCases : public ::testing::TestWithParam<PatternCase> {};

// The x of a song's line is 56 + 920 x (line - first) / lines: a 32-line
// document gives 28.75 pixels a line, a 16-line one 57.5.
TEST_P(PatternMarkCases, MarksWherePatternsBeginWithinTheDocument) {
  const PatternCase& c = GetParam();
  EnvelopePicture picture(c.lines * 256, envelope::PlayMode::kCurve);
  picture.Add(0, 0.5);
  const std::string svg =
      picture.Svg("t", "c", {.first_line = c.first_line, .patterns = c.patterns});
  const std::string opening =
      "<path stroke=\"#3c5a8c\" stroke-width=\"1\" "
      "shape-rendering=\"crispEdges\" d=\"";
  const std::size_t path = svg.find(opening);
  if (c.path.empty()) {
    EXPECT_EQ(path, std::string::npos);
  } else {
    ASSERT_NE(path, std::string::npos);
    EXPECT_EQ(svg.substr(path + opening.size(), c.path.size() + 1), c.path + "\"");
  }
  std::vector<std::string> labels;
  for (std::size_t at = svg.find(">pattern "); at != std::string::npos;
       at = svg.find(">pattern ", at + 1)) {
    labels.push_back(svg.substr(at + 1, svg.find('<', at) - at - 1));
  }
  EXPECT_EQ(labels, c.labels);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternMarkCases,
    ::testing::Values(PatternCase{"NonePassed", 32, 0, {}, "", {}},
                      // Lines 32 to 48 of the song: pattern 5 begins where the document
                      // ends, with the next part, and is not marked here.
                      PatternCase{"BothEndsOfAPart",
                                  16,
                                  32,
                                  {{0, 2}, {32, 3}, {40, 4}, {48, 5}},
                                  "M56.00 51V352.00M516.00 51V352.00",
                                  {"pattern 3", "pattern 4"}},
                      // One line apart: both lines, and the second label gives way to the
                      // first, which runs over it.
                      PatternCase{"LabelsTooClose",
                                  32,
                                  0,
                                  {{0, 3}, {1, 4}, {16, 12}},
                                  "M56.00 51V352.00M84.75 51V352.00M516.00 51V352.00",
                                  {"pattern 3", "pattern 12"}}),
    [](const auto& info) { return info.param.name; });

// The source's columns as the corners of one band: the highs left to right,
// then the lows back, each at its column's middle.
TEST(EnvelopePicture, DrawsTheSourcesColumnsAsOneBand) {
  EnvelopePicture picture(1000, envelope::PlayMode::kCurve);
  picture.Add(0, 0.5);
  std::vector<SourceColumn> columns(EnvelopePicture::kPlotWidth);
  columns[0] = {0.25F, 0.75F};
  columns[460] = {0.5F, 0.5F};
  columns[919] = {0.0F, 1.0F};
  picture.SetSource(columns);
  const std::string svg = picture.Svg("t", "c", {});
  // x = 56 + column + 0.5; y = 64 + 288 (1 - v)
  EXPECT_NE(svg.find("<polygon fill=\"#c6d4ea\" stroke=\"#b3c4df\" stroke-width=\"1\" "
                     "stroke-linejoin=\"round\" points=\"56.50,136.00 516.50,208.00 "
                     "975.50,64.00 975.50,352.00 516.50,208.00 56.50,280.00\"/>"),
            std::string::npos)
      << svg;
  // Under the curve.
  EXPECT_LT(svg.find("<polygon"), svg.find("<polyline"));
}

TEST(EnvelopePicture, DrawsNoSourceWhereNoneIsGiven) {
  EnvelopePicture picture(1000, envelope::PlayMode::kCurve);
  picture.Add(0, 0.5);
  picture.SetSource(std::vector<SourceColumn>(EnvelopePicture::kPlotWidth));
  EXPECT_EQ(picture.Svg("t", "c", {}).find("<polygon"), std::string::npos);
}

struct MarkCase {
  const char* name;
  ValueMark mark;
  std::string line;   // the path's d
  std::string label;  // the text's x and y
};

class MarkCases : public ::testing::TestWithParam<MarkCase> {};

// A mark is a dashed line across the plot at its value (y = 64 + 288 (1 -
// v)), its label ending 4 before the right edge (976), 4 above the line or
// 13 below it, but never outside the plot (64 to 352): 12 under its top, 3
// over its bottom.
TEST_P(MarkCases, DrawsADashedLineAtItsValueLabelledAtItsEnd) {
  const MarkCase& c = GetParam();
  EnvelopePicture picture(1000, envelope::PlayMode::kCurve);
  picture.Add(0, 0.5);
  picture.SetMarks({c.mark});
  const std::string svg = picture.Svg("t", "c", {});
  const std::size_t line = svg.find(
      "<path stroke=\"#1d7a46\" stroke-width=\"1\" stroke-dasharray=\"6 4\" "
      "shape-rendering=\"crispEdges\" d=\"" +
      c.line + "\"/>");
  EXPECT_NE(line, std::string::npos) << svg;
  EXPECT_NE(svg.find("<text " + c.label + " fill=\"#1d7a46\" text-anchor=\"end\">" +
                     XmlEscaped(c.mark.label) + "</text>"),
            std::string::npos)
      << svg;
  EXPECT_LT(line, svg.find("<polyline"));
}

INSTANTIATE_TEST_SUITE_P(
    Marks, MarkCases,
    ::testing::Values(
        MarkCase{"LabelAbove", {0.75, "OPEN 0.75"}, "M56 136.00H976", "x=\"972\" y=\"132.00\""},
        MarkCase{
            "LabelBelow", {0.25, "CLOSE 0.25", true}, "M56 280.00H976", "x=\"972\" y=\"293.00\""},
        MarkCase{"AtTheTop", {1, "OPEN 1"}, "M56 64.00H976", "x=\"972\" y=\"76.00\""},
        MarkCase{"AtTheBottom", {0, "CLOSE 0", true}, "M56 352.00H976", "x=\"972\" y=\"349.00\""},
        MarkCase{"EscapedLabel", {0.5, "<&>"}, "M56 208.00H976", "x=\"972\" y=\"204.00\""}),
    [](const auto& info) { return info.param.name; });

TEST(EnvelopePicture, DrawsNoMarkWhereNoneIsGiven) {
  EnvelopePicture picture(1000, envelope::PlayMode::kCurve);
  picture.Add(0, 0.5);
  EXPECT_EQ(picture.Svg("t", "c", {}).find("stroke-dasharray"), std::string::npos);
}

}  // namespace
}  // namespace morvelin::picture
