#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "cli/sound_converter_fixture.h"
#include "support/documents.h"
#include "support/sound_fixtures.h"

// Sounds fitted to the envelope's length: points, lines, tempo, points a line
// and reduction, and the levels the fitted ends keep.
namespace morvelin::cli {
namespace {

using test_support::ProcessOutcome;
using test_support::ProcessSetup;
using test_support::ReadWholeFile;
using test_support::Snapshot;

struct RunCase {
  const char* name;
  std::vector<std::string> arguments;
  std::int64_t points;  // the envelope's length, Length + 1
  const char* play_mode = "Curve";
  const char* polarity = "Bipolar";
  const char* standard_input = nullptr;  // a file of the work folder
  const char* output = nullptr;          // where the document goes, if not standard output
  bool reduced = false;                  // fewer Point lines than points
  friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

class SoundRun : public SoundConverterTest, public ::testing::WithParamInterface<RunCase> {};

// Every mode: the count, the times, Length, the fixed elements, the schema,
// and no file changed but the output.
TEST_P(SoundRun, WritesAValidDocumentOfTheExpectedLength) {
  const RunCase& c = GetParam();
  std::map<std::string, std::string> expected_files = Snapshot(work_);
  ProcessSetup setup{.arguments = c.arguments};
  if (c.standard_input) setup.standard_input = work_ / c.standard_input;
  const ProcessOutcome outcome = Run(setup);

  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  EXPECT_EQ(outcome.standard_error, "");
  const std::string text = c.output ? ReadWholeFile(work_ / c.output) : outcome.standard_output;
  if (c.output) {
    EXPECT_EQ(outcome.standard_output, "");
    expected_files[c.output] = text;
  }
  EXPECT_EQ(Snapshot(work_), expected_files);
  EXPECT_EQ(SchemaErrors(text), "");

  const Document document = ReadDocument(text);
  ASSERT_EQ(document.error, "");
  EXPECT_EQ(document.length, c.points - 1);
  EXPECT_EQ(document.header[2], std::string("  <PlayMode>") + c.play_mode + "</PlayMode>");
  EXPECT_EQ(document.header[5], std::string("  <Polarity>") + c.polarity + "</Polarity>");
  ASSERT_FALSE(document.indices.empty());
  EXPECT_EQ(document.indices.front(), 0);
  EXPECT_EQ(document.indices.back(), c.points - 1);
  if (c.reduced) {
    EXPECT_LT(static_cast<std::int64_t>(document.indices.size()), c.points / 2);
  } else {
    ASSERT_EQ(static_cast<std::int64_t>(document.indices.size()), c.points);
    for (std::int64_t i = 0; i < c.points; ++i) ASSERT_EQ(document.indices[i], i);
  }
}

// 2 s at 120 BPM and 4 lines a beat: 2 x 120 x 4 / 60 x 256 = 4096 points;
// at 93 BPM and 6 lines a beat 4761.6, rounded to 4762.
INSTANTIATE_TEST_SUITE_P(
    Modes, SoundRun,
    ::testing::Values(
        RunCase{.name = "EveryFrameOfASound",
                .arguments = {"--decode", "slow-sine.wav"},
                .points = 88200},
        RunCase{.name = "PointsOfASound",
                .arguments = {"--decode", "--points", "100", "slow-sine.wav"},
                .points = 100},
        RunCase{.name = "BandOfASoundFollowed",
                .arguments = {"--decode", "--band", "500:2000", "--follow", "rms", "--lines", "2",
                              "step.wav"},
                .points = 512},
        RunCase{.name = "BandOfBytes",
                .arguments = {"--band", "0:1000", "--points", "300", "bytes.raw"},
                .points = 300},
        RunCase{.name = "FollowedAndSmoothed",
                .arguments = {"--decode", "--follow", "rms", "--attack", "5", "--release", "50",
                              "--hold", "10", "--lines", "2", "step.wav"},
                .points = 512},
        RunCase{.name = "InvertedIntoARange",
                .arguments = {"--decode", "--invert", "--range", "0.1:0.9", "--points", "100",
                              "slow-sine.wav"},
                .points = 100},
        RunCase{.name = "LinesOfASound",
                .arguments = {"--decode", "slow-sine.wav", "--lines", "2"},
                .points = 512},
        RunCase{.name = "TempoOfASound",
                .arguments = {"--decode", "--tempo", "120", "slow-sine.wav"},
                .points = 4096},
        RunCase{.name = "TempoWithLinesPerBeat",
                .arguments = {"--decode", "--tempo", "93", "--lpb", "6", "slow-sine.wav"},
                .points = 4762},
        RunCase{.name = "SoundOnStandardInput",
                .arguments = {"--decode", "--lines", "1", "-"},
                .points = 256,
                .standard_input = "slow-sine.wav"},
        RunCase{.name = "PeakFollowedAndFitted",
                .arguments = {"--decode", "--follow", "peak", "--points", "100", "step.wav"},
                .points = 100},
        RunCase{.name = "RmsFollowedForEveryFrame",
                .arguments = {"--decode", "--follow", "rms", "--window", "5", "step.wav"},
                .points = 44100},
        RunCase{.name = "RmsOverAWindowLongerThanTheSound",
                .arguments = {"--decode", "--follow", "rms", "--window", "10000", "step.wav"},
                .points = 44100},
        RunCase{.name = "ReducedIsLinear",
                .arguments = {"--decode", "--points", "2000", "--reduce", "0.01", "slow-sine.wav"},
                .points = 2000,
                .play_mode = "Linear",
                .reduced = true},
        RunCase{.name = "ReducedWithTheCurveAskedFor",
                .arguments = {"--decode", "--points", "2000", "--reduce", "0.01", "--play-mode",
                              "curve", "slow-sine.wav"},
                .points = 2000,
                .reduced = true},
        RunCase{.name = "ChannelOfAStereoSound",
                .arguments = {"--decode", "--channel", "2", "stereo.wav"},
                .points = 100},
        RunCase{.name = "StyleOfBytes",
                .arguments = {"--polarity", "unipolar", "--play-mode", "linear", "bytes.raw"},
                .points = 1000,
                .play_mode = "Linear",
                .polarity = "Unipolar"},
        RunCase{
            .name = "PointsOfBytes", .arguments = {"--points", "10", "bytes.raw"}, .points = 10},
        RunCase{.name = "TempoOfBytesAtTheirRate",
                .arguments = {"--tempo", "120", "--rate", "1000", "bytes.raw"},
                .points = 2048},
        RunCase{.name = "PointsModeIntoAFile",
                .arguments = {"--decode", "--lines", "4", "--play-mode", "points", "-o", "out.xml",
                              "slow-sine.wav"},
                .points = 1024,
                .play_mode = "Points",
                .output = "out.xml"}),
    [](const auto& info) { return std::string(info.param.name); });

// Point i stands for time i x 2 s / 512; the 2 Hz wave is far below the
// new rate's Nyquist frequency (128 Hz), so it keeps its shape. The first
// and last 5 % are left out: the silence beyond the ends shows there.
TEST_F(SoundConverterTest, FittedSineKeepsItsShapeAtThePointsTimes) {
  const Document document = Convert({"--decode", "--points", "512", "slow-sine.wav"});
  ASSERT_EQ(document.values.size(), 512U);
  for (int i = 26; i < 486; ++i) {
    const double time = i * 2.0 / 512;
    EXPECT_NEAR(document.values[i], 0.5 + 0.4 * std::sin(2 * std::numbers::pi * 2 * time), 2e-3)
        << "point " << i;
  }
}

struct PerLineCase {
  const char* name;
  std::vector<std::string> options;
  std::int64_t points;
  std::int64_t spacing;  // times from one point to the next
  friend void PrintTo(const PerLineCase& c, std::ostream* os) { *os << c.name; }
};

class PerLineRun : public SoundConverterTest, public ::testing::WithParamInterface<PerLineCase> {};

// N points a line stand at times k x 256 / N, Length still spans the whole
// pattern, and the 2 Hz sine keeps its shape at those times.
TEST_P(PerLineRun, PutsThePointsAtTheirTimesInThePattern) {
  const PerLineCase& c = GetParam();
  std::vector<std::string> arguments = c.options;
  arguments.insert(arguments.begin(), "--decode");
  arguments.emplace_back("slow-sine.wav");
  const ProcessOutcome outcome = Run({.arguments = arguments});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  EXPECT_EQ(SchemaErrors(outcome.standard_output), "");
  const Document document = ReadDocument(outcome.standard_output);
  ASSERT_EQ(document.error, "");
  EXPECT_EQ(document.length, c.points * c.spacing - 1);
  ASSERT_EQ(static_cast<std::int64_t>(document.indices.size()), c.points);
  for (std::int64_t k = 0; k < c.points; ++k) {
    ASSERT_EQ(document.indices[k], k * c.spacing) << "point " << k;
    const double time = 2.0 * static_cast<double>(k) / static_cast<double>(c.points);
    // Away from the ends, where the held edges reach in furthest at one
    // point a line.
    if (k >= c.points / 5 && k < c.points - c.points / 5) {
      EXPECT_NEAR(document.values[k], 0.5 + 0.4 * std::sin(2 * std::numbers::pi * 2 * time), 0.02)
          << "point " << k;
    }
  }
}

// The 2 s sine at 120 BPM and 4 lines a beat is 16 lines.
INSTANTIATE_TEST_SUITE_P(
    Resolutions, PerLineRun,
    ::testing::Values(PerLineCase{"FourALine", {"--lines", "16", "--per-line", "4"}, 64, 64},
                      PerLineCase{"OneALine", {"--lines", "16", "--per-line", "1"}, 16, 256},
                      PerLineCase{"EveryTime", {"--lines", "16", "--per-line", "256"}, 4096, 1},
                      PerLineCase{"AtATempo", {"--tempo", "120", "--per-line", "16"}, 256, 16}),
    [](const auto& info) { return std::string(info.param.name); });

// Drum-like hits, one every 2000 frames (a quarter of a second at 8 kHz): a
// 70 Hz tone of 0.7 that dies away within some 40 ms, as 16-bit codes.
std::int32_t DrumCode(std::int64_t frame) {
  const double t = static_cast<double>(frame % 2000) / 8000;
  return static_cast<std::int32_t>(
      std::lround(32767 * 0.7 * std::exp(-t / 0.04) * std::sin(2 * std::numbers::pi * 70 * t)));
}
constexpr std::int64_t kDrumFrames = 16000;

// The true peak level of each of `count` equal parts of the drum hits: the
// largest |code| / 32768 among its frames.
std::vector<double> DrumPeaks(std::int64_t count) {
  std::vector<double> peaks;
  for (std::int64_t k = 0; k < count; ++k) {
    std::int32_t largest = 0;
    for (std::int64_t i = k * kDrumFrames / count; i < (k + 1) * kDrumFrames / count; ++i) {
      largest = std::max(largest, std::abs(DrumCode(i)));
    }
    peaks.push_back(largest / 32768.0);
  }
  return peaks;
}

// A 500 Hz tone of 0.8 for the first quarter of each half second, then 0.2:
// a burst at the start of each of 8 lines over 4 s. A steady tone of 0.5
// alongside.
double BurstSample(std::int64_t frame) {
  return (frame % 4000 < 1000 ? 0.8 : 0.2) * test_support::Sine(1, 500, 8000, frame);
}

struct LineValueCase {
  const char* name;
  const char* sound;
  std::vector<std::string> options;
  std::vector<double> (*expected)(std::int64_t count);  // each point's, of `count`
  double tolerance;
  friend void PrintTo(const LineValueCase& c, std::ostream* os) { *os << c.name; }
};

class LineValueRun : public SoundConverterTest,
                     public ::testing::WithParamInterface<LineValueCase> {};

// A followed level at few points a line keeps each part's peak, so a hit
// keeps its height within its own line and the line before it stays low;
// or its mean, or the fit, where asked.
TEST_P(LineValueRun, KeepsWhatEachPointIsAskedFor) {
  const LineValueCase& c = GetParam();
  Write("drum.wav",
        test_support::WriteSoundCodes({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1}, kDrumFrames,
                                      [](std::int64_t i, int) { return DrumCode(i) * 65536; }));
  Write("burst.wav", test_support::WriteSound({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1}, 32000,
                                              [](std::int64_t i, int) { return BurstSample(i); }));
  Write("steady.wav", test_support::WriteSound({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1}, 32000,
                                               [](std::int64_t i, int) {
                                                 return test_support::Sine(0.5, 500, 8000, i);
                                               }));
  std::vector<std::string> arguments = {"--decode", "--follow"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  arguments.emplace_back(c.sound);
  const Document document = Convert(arguments);
  const std::vector<double> expected =
      c.expected(static_cast<std::int64_t>(document.values.size()));
  ASSERT_FALSE(expected.empty());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_NEAR(document.values[k], expected[k], c.tolerance) << "point " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LineValueRun,
    ::testing::Values(
        // The manual page's "low at each hit": 0.703 at a hit reads 0.297.
        LineValueCase{"PeakAtOneALineInverted",
                      "drum.wav",
                      {"peak", "--lines", "32", "--per-line", "1", "--invert"},
                      [](std::int64_t count) {
                        std::vector<double> inverted = DrumPeaks(count);
                        for (double& value : inverted) value = 1 - value;
                        return count == 32 ? inverted : std::vector<double>{};
                      },
                      1e-3},
        LineValueCase{"PeakAtFourALine",
                      "drum.wav",
                      {"peak", "--lines", "32", "--per-line", "4"},
                      [](std::int64_t count) {
                        return count == 128 ? DrumPeaks(count) : std::vector<double>{};
                      },
                      1e-3},
        // 2 s at 120 BPM and 4 lines a beat: 16 lines.
        LineValueCase{"PeakAtATempo",
                      "drum.wav",
                      {"peak", "--tempo", "120", "--per-line", "2", "--line-value", "peak"},
                      [](std::int64_t count) {
                        return count == 32 ? DrumPeaks(count) : std::vector<double>{};
                      },
                      1e-3},
        LineValueCase{"PeakOfBursts",
                      "burst.wav",
                      {"peak", "--lines", "8", "--per-line", "1"},
                      [](std::int64_t count) { return std::vector<double>(count, 0.8); },
                      1e-3},
        // A quarter of each line at 0.8, the rest at 0.2; the windows that
        // straddle a change blur it by a few hundredths of a percent.
        LineValueCase{
            "MeanOfBursts",
            "burst.wav",
            {"peak", "--lines", "8", "--per-line", "1", "--line-value", "mean"},
            [](std::int64_t count) { return std::vector<double>(count, 0.25 * 0.8 + 0.75 * 0.2); },
            0.01},
        LineValueCase{"FitOfASteadyTone",
                      "steady.wav",
                      {"rms", "--lines", "8", "--per-line", "1", "--line-value", "fit"},
                      [](std::int64_t count) {
                        return std::vector<double>(count, 0.5 / std::numbers::sqrt2);
                      },
                      0.01}),
    [](const auto& info) { return std::string(info.param.name); });

// The guarantee on the real output: each point of the whole document that
// the reduced one drops lies within the tolerance of the line between the
// kept points, all read back as floats; the kept points are unchanged.
TEST_F(SoundConverterTest, ReducedDocumentKeepsDroppedPointsWithinTheTolerance) {
  const Document whole = Convert({"--decode", "--points", "2000", "slow-sine.wav"});
  const Document reduced =
      Convert({"--decode", "--points", "2000", "--reduce", "0.01", "slow-sine.wav"});
  ASSERT_EQ(whole.values.size(), 2000U);
  EXPECT_EQ(reduced.length, 1999);
  ASSERT_GE(reduced.indices.size(), 2U);
  EXPECT_LT(reduced.indices.size(), 200U);
  for (std::size_t k = 1; k < reduced.indices.size(); ++k) {
    const std::int64_t a = reduced.indices[k - 1];
    const std::int64_t b = reduced.indices[k];
    EXPECT_EQ(reduced.texts[k], whole.texts[b]);
    for (std::int64_t j = a + 1; j < b; ++j) {
      const double line =
          whole.values[a] + (static_cast<double>(whole.values[b]) - whole.values[a]) *
                                static_cast<double>(j - a) / static_cast<double>(b - a);
      ASSERT_LE(std::abs(line - whole.values[j]), 0.01) << "point " << j;
    }
  }
}

TEST_F(SoundConverterTest, WarnsOnlyWhenTheEnvelopeIsLongerThanOnePattern) {
  const ProcessOutcome outcome = Run({.arguments = {"--decode", "long.wav"}});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.standard_error,
            "morvelin-convert: warning: the envelope has 131073 points, 513 lines at 256 points "
            "a line, but one pattern holds at most 512 lines (131072 points): fit it with "
            "--lines, with --tempo and --split, or with --points\n");
  const Document document = ReadDocument(outcome.standard_output);
  EXPECT_EQ(document.length, 131072);
  EXPECT_EQ(document.values.size(), 131073U);

  const Document fitted = Convert({"--decode", "--lines", "512", "long.wav"});
  EXPECT_EQ(fitted.length, 131071);
}

struct LevelCase {
  const char* name;
  std::int64_t frames;  // of a float sound at 44.1 kHz that stays at 0.6
  std::vector<std::string> arguments;
  double level;  // of every point
  friend void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }
};

class SteadySound : public SoundConverterTest, public ::testing::WithParamInterface<LevelCase> {};

// Beyond its ends the sound holds its edge values: were it silence there, the
// first and last points would be dragged toward it.
TEST_P(SteadySound, GivesItsLevelAtEveryPoint) {
  const LevelCase& c = GetParam();
  Write("steady.wav",
        morvelin::test_support::WriteSound({SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1}, c.frames,
                                           [](std::int64_t, int) { return 0.6; }));
  std::vector<std::string> arguments = c.arguments;
  arguments.insert(arguments.begin(), "--decode");
  arguments.push_back("steady.wav");
  const Document document = Convert(arguments);
  ASSERT_FALSE(document.values.empty());
  for (std::size_t i = 0; i < document.values.size(); ++i) {
    ASSERT_NEAR(document.values[i], c.level, 0.001) << "point " << i;
  }
}

// The waveform's 0.6 is (0.6 + 1) / 2 = 0.8; its amplitude 0.6.
INSTANTIATE_TEST_SUITE_P(
    Modes, SteadySound,
    ::testing::Values(
        LevelCase{"Fitted", 44100, {"--points", "16"}, 0.8},
        LevelCase{"PeakFollowedAndFitted", 44100, {"--follow", "peak", "--points", "16"}, 0.6},
        LevelCase{"RmsFollowedAndFitted", 44100, {"--follow", "rms", "--points", "16"}, 0.6},
        LevelCase{"FittedFarDown", 441000, {"--lines", "1"}, 0.8},
        LevelCase{"UpsampledFar", 441, {"--lines", "512"}, 0.8}),
    [](const auto& info) { return std::string(info.param.name); });

// The RMS over the frames of the 10 ms window centred on `frame` that the
// sound has, computed from the signal itself.
double WindowRms(const std::function<double(std::int64_t)>& sample, std::int64_t frames,
                 std::int64_t frame) {
  double sum = 0;
  std::int64_t count = 0;
  for (std::int64_t i = std::max<std::int64_t>(0, frame - 220);
       i <= std::min(frames - 1, frame + 220); ++i, ++count) {
    sum += sample(i) * sample(i);
  }
  return std::sqrt(sum / static_cast<double>(count));
}

// The first and last points of a followed and fitted tone are its amplitude
// there, within 1%, and not the dip toward silence they once were.
TEST_F(SoundConverterTest, FollowedAndFittedToneKeepsItsLevelsAtTheEnds) {
  const auto sample = [](std::int64_t i) {
    return morvelin::test_support::Sine(i < 22050 ? 0.1 : 0.9, 1000, 44100, i);
  };
  const Document rms = Convert({"--decode", "--follow", "rms", "--points", "100", "step.wav"});
  ASSERT_EQ(rms.values.size(), 100U);
  const double first = WindowRms(sample, 44100, 0);
  const double last = WindowRms(sample, 44100, 44099);
  EXPECT_NEAR(rms.values.front(), first, first / 100);
  EXPECT_NEAR(rms.values.back(), last, last / 100);
}

// 10 ms of a ramp from -0.5 to 0.8 over 512 lines: each point is the ramp at
// its time, up to the last, which holds the last frame's value.
TEST_F(SoundConverterTest, UpsampledRampKeepsItsTail) {
  const auto sample = [](double frame) { return -0.5 + 1.3 * std::min(frame, 440.0) / 440; };
  Write("ramp.wav", morvelin::test_support::WriteSound(
                        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1}, 441,
                        [&](std::int64_t i, int) { return sample(static_cast<double>(i)); }));
  const Document document = Convert({"--decode", "--lines", "512", "ramp.wav"});
  ASSERT_EQ(document.values.size(), 131072U);
  for (std::size_t i = 0; i < document.values.size(); ++i) {
    if (i >= 512 && i < 131072 - 512) continue;  // the first and last two lines
    const double expected = (sample(static_cast<double>(i) * 441 / 131072) + 1) / 2;
    ASSERT_NEAR(document.values[i], expected, 0.002) << "point " << i;
  }
}

}  // namespace
}  // namespace morvelin::cli
