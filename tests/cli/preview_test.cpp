#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "audio/sound_libraries.h"
#include "cli/converter_folder.h"
#include "support/documents.h"

namespace morvelin::cli {
namespace {

namespace fs = std::filesystem;
using test_support::ProcessOutcome;
using test_support::WriteFile;

// Where the picture draws: time 0 at x 56, the end of the envelope at
// x 976, value 1 at y 64 and value 0 at y 352.
constexpr double kLeft = 56, kWidth = 920, kTop = 64, kHeight = 288;

double XOf(double fraction_of_times) { return kLeft + kWidth * fraction_of_times; }
double YOf(double value) { return kTop + kHeight * (1 - value); }

enum class Seen { kCurve, kNoCurve, kSource, kNoSource, kLabelledGrid, kBeatGrid, kBlank };

struct Probe {
  double fraction;  // of the envelope's times
  double value;
  Seen seen;
};

// A pixel of the curve's colour (red) within two pixels of (x, y).
bool CurveNear(const QImage& image, double x, double y) {
  for (int dx = -2; dx <= 2; ++dx) {
    for (int dy = -2; dy <= 2; ++dy) {
      const QColor colour = image.pixelColor(static_cast<int>(x) + dx, static_cast<int>(y) + dy);
      if (colour.red() > 150 && colour.green() < 110 && colour.blue() < 150) return true;
    }
  }
  return false;
}

// A pixel of the source's outline (a pale blue) within two pixels of (x, y).
bool SourceNear(const QImage& image, double x, double y) {
  for (int dx = -2; dx <= 2; ++dx) {
    for (int dy = -2; dy <= 2; ++dy) {
      const QColor colour = image.pixelColor(static_cast<int>(x) + dx, static_cast<int>(y) + dy);
      if (colour.red() > 150 && colour.blue() - colour.red() >= 20) return true;
    }
  }
  return false;
}

// The darkest grey within a pixel of x, on the row at y.
int DarkestNear(const QImage& image, double x, double y) {
  int darkest = 255;
  for (int dx = -1; dx <= 1; ++dx) {
    const QColor colour = image.pixelColor(static_cast<int>(x) + dx, static_cast<int>(y));
    darkest = std::min({darkest, colour.red(), colour.green(), colour.blue()});
  }
  return darkest;
}

struct PixelCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> options;
  std::vector<Probe> probes;
  friend void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }
};

std::string Step(std::size_t low, std::size_t high) {
  return std::string(low, '\0') + std::string(high, '\xff');
}

// Bytes at both ends in turn: a waveform no fit of fewer points can follow.
std::string Alternating(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 1; i < size; i += 2) bytes[i] = '\xff';
  return bytes;
}

std::string OnePeak(std::size_t size, std::size_t at) {
  std::string bytes(size, '\x80');
  bytes[at] = '\xff';
  return bytes;
}

// Runs of the converter with --preview in.svg, and in.svg rendered as
// anyone would see it.
class PreviewFolder : public test_support::ConverterFolder {
 protected:
  // in.svg to in.png, by librsvg.
  ProcessOutcome Render() {
    return test_support::RunProcess(
        MORVELIN_RSVG_CONVERT,
        {.arguments = {"-o", (work_ / "in.png").string(), (work_ / "in.svg").string()},
         .working_directory = work_},
        capture_);
  }
};

class PreviewPixels : public PreviewFolder, public ::testing::WithParamInterface<PixelCase> {};

// The picture, rendered as anyone would see it, has the curve where the
// envelope's values are and nowhere else.
TEST_P(PreviewPixels, ShowsTheCurveWhereTheValuesAre) {
  WriteFile(work_ / "in.raw", GetParam().bytes);
  std::vector<std::string> arguments = {"--preview", "in.svg", "-o", "in.xml"};
  arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
  arguments.push_back("in.raw");
  const ProcessOutcome converted = Run({.arguments = arguments});
  ASSERT_EQ(converted.exit_status, 0) << converted.standard_error;

  const ProcessOutcome rendered = Render();
  ASSERT_EQ(rendered.exit_status, 0) << rendered.standard_error;
  const QImage image(QString::fromStdString((work_ / "in.png").string()));
  ASSERT_EQ(image.size(), QSize(1000, 400));

  for (const Probe& probe : GetParam().probes) {
    const double x = XOf(probe.fraction);
    const double y = YOf(probe.value);
    SCOPED_TRACE("at " + std::to_string(probe.fraction) + " of the times, value " +
                 std::to_string(probe.value));
    switch (probe.seen) {
      case Seen::kCurve:
        EXPECT_TRUE(CurveNear(image, x, y));
        break;
      case Seen::kNoCurve:
        EXPECT_FALSE(CurveNear(image, x, y));
        break;
      case Seen::kSource:
        EXPECT_TRUE(SourceNear(image, x, y));
        break;
      case Seen::kNoSource:
        EXPECT_FALSE(SourceNear(image, x, y));
        break;
      case Seen::kLabelledGrid:
        EXPECT_LT(DarkestNear(image, x, y), 200);
        break;
      case Seen::kBeatGrid:
        EXPECT_GT(DarkestNear(image, x, y), 200);
        EXPECT_LT(DarkestNear(image, x, y), 245);
        break;
      case Seen::kBlank:
        EXPECT_GT(DarkestNear(image, x, y), 250);
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Envelopes, PreviewPixels,
    ::testing::Values(PixelCase{"ByteStepHalfWay",
                                Step(256, 256),
                                {},
                                {{0.25, 0, Seen::kCurve},
                                 {0.25, 1, Seen::kNoCurve},
                                 {0.25, 0.5, Seen::kNoCurve},
                                 {0.75, 1, Seen::kCurve},
                                 {0.75, 0, Seen::kNoCurve}}},
                      PixelCase{"InvertedStep",
                                Step(256, 256),
                                {"--lines", "2", "--invert"},
                                {{0.25, 1, Seen::kCurve},
                                 {0.25, 0, Seen::kNoCurve},
                                 {0.75, 0, Seen::kCurve},
                                 {0.75, 1, Seen::kNoCurve}}},
                      PixelCase{"StepInARange",
                                Step(256, 256),
                                {"--lines", "2", "--range", "0.25:0.75"},
                                {{0.25, 0.25, Seen::kCurve},
                                 {0.25, 0, Seen::kNoCurve},
                                 {0.75, 0.75, Seen::kCurve},
                                 {0.75, 1, Seen::kNoCurve}}},
                      PixelCase{"OnePointInAPatternsWorth",
                                OnePeak(131072, 70001),
                                {},
                                {{70001.0 / 131072, 1, Seen::kCurve},
                                 {60000.0 / 131072, 1, Seen::kNoCurve},
                                 {60000.0 / 131072, 128.0 / 255, Seen::kCurve}}},
                      // The fit of 512 points smooths the waveform
                      // to its middle; the outline shows all of it.
                      PixelCase{"SourceUnderItsFit",
                                Alternating(8192),
                                {"--lines", "2"},
                                {{0.25, 0.5, Seen::kCurve},
                                 {0.25, 0.95, Seen::kSource},
                                 {0.25, 0.95, Seen::kNoCurve},
                                 {0.25, 0.05, Seen::kSource}}},
                      // Loud, then silent: the level before --range
                      // moves it into 0.5 to 1.
                      PixelCase{"SourceIsTheLevelBeforeItsShape",
                                Alternating(8192) + std::string(8192, '\x80'),
                                {"--follow", "peak", "--lines", "2", "--range", "0.5:1"},
                                {{0.25, 1, Seen::kCurve},
                                 {0.75, 0.5, Seen::kCurve},
                                 {0.75, 0.5, Seen::kNoSource},
                                 {0.75, 0.01, Seen::kSource},
                                 {0.75, 0.3, Seen::kNoSource},
                                 {0.75, 0.3, Seen::kNoCurve}}},
                      // 64 lines at 4 lines a beat: a grid line each beat, a
                      // darker one each 16 lines; nothing between.
                      PixelCase{"GridOfLinesAndBeats",
                                std::string(std::size_t{64} * 256, '\0'),
                                {},
                                {{16.0 / 64, 0.6, Seen::kLabelledGrid},
                                 {48.0 / 64, 0.6, Seen::kLabelledGrid},
                                 {4.0 / 64, 0.6, Seen::kBeatGrid},
                                 {2.0 / 64, 0.6, Seen::kBlank},
                                 {6.0 / 64, 0.6, Seen::kBlank}}}),
    [](const auto& info) { return info.param.name; });

class Preview : public PreviewFolder {};

// Names that are markup, or not UTF-8, still make a picture that renders.
TEST_F(Preview, RendersWhateverTheInputIsCalled) {
  for (const std::string name : {"a&b<c>\"d'.raw", "caf\xe9.raw"}) {
    WriteFile(work_ / name, "\x01\x02\x03");
    const ProcessOutcome converted =
        Run({.arguments = {"--preview", "in.svg", "-o", "in.xml", name}});
    ASSERT_EQ(converted.exit_status, 0) << converted.standard_error;
    const ProcessOutcome rendered = Render();
    EXPECT_EQ(rendered.exit_status, 0) << name << ": " << rendered.standard_error;
  }
}

// One picture a document, named as the documents are; an earlier run's
// pictures beyond the last go, as its documents do.
TEST_F(Preview, DrawsEachPartOfASplitEnvelope) {
  if (!audio::kBuiltWithSoundLibraries) GTEST_SKIP() << "this build fits no sound to a tempo";
  WriteFile(work_ / "in.raw", std::string(22050, '\x80'));
  WriteFile(work_ / "pic-009.svg", "earlier");
  WriteFile(work_ / "pic-0009.svg", "not ours");
  // One second at 120 BPM, 4 lines a beat: 8 lines, 3 parts of 3 lines.
  const ProcessOutcome converted = Run({.arguments = {"--tempo", "120", "--split", "3", "-o",
                                                      "out.xml", "--preview", "pic", "in.raw"}});
  ASSERT_EQ(converted.exit_status, 0) << converted.standard_error;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(work_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"in.raw", "out-001.xml", "out-002.xml", "out-003.xml",
                                             "pic-0009.svg", "pic-001.svg", "pic-002.svg",
                                             "pic-003.svg"}));
  const std::string third = test_support::ReadWholeFile(work_ / "pic-003.svg");
  EXPECT_NE(third.find("part 3 of 3</text>"), std::string::npos) << third;
  // Numbered by the song's lines, 0.125 s each: the second part from line 3
  // (0.375 s) to 6, the third from 6 to 8 (1 s).
  const std::string second = test_support::ReadWholeFile(work_ / "pic-002.svg");
  for (const char* label : {">3</text>", ">0.38 s</text>", ">6</text>", ">0.75 s</text>"}) {
    EXPECT_NE(second.find(label), std::string::npos) << label;
  }
  EXPECT_EQ(second.find(">0 s</text>"), std::string::npos);
  for (const char* label : {">6</text>", ">8</text>", ">1 s</text>"}) {
    EXPECT_NE(third.find(label), std::string::npos) << label;
  }
}

// A picture that cannot be written fails the run, naming the picture.
TEST_F(Preview, ThatCannotBeWrittenFailsNamingIt) {
  WriteFile(work_ / "in.raw", "\x01\x02");
  const ProcessOutcome converted =
      Run({.arguments = {"--preview", "missing/in.svg", "-o", "in.xml", "in.raw"}});
  EXPECT_EQ(converted.exit_status, 1);
  EXPECT_TRUE(converted.standard_error.starts_with("morvelin-convert: missing/in.svg: "))
      << converted.standard_error;
}

}  // namespace
}  // namespace morvelin::cli
