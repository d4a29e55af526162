#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/converter_folder.h"
#include "cli/options.h"
#include "cli/split_documents.h"
#include "support/documents.h"
#include "support/sound_fixtures.h"

namespace morvelin::cli {
namespace {

namespace fs = std::filesystem;
using test_support::ProcessOutcome;
using test_support::ProcessSetup;
using test_support::ReadWholeFile;
using test_support::Snapshot;
using test_support::WriteFile;

const fs::path kSchema = test_support::FixturePath("envelope-clipboard.xsd");

// A document read back as the tracker would read it: the points' texts as
// 32-bit floats. `error` says what is not as every document must be.
struct Document {
  std::vector<std::string> header;
  std::int64_t length = -1;
  std::vector<std::int64_t> indices;
  std::vector<std::string> texts;
  std::vector<float> values;
  std::string error;
};

Document ReadDocument(const std::string& text) {
  Document document;
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  if (text.empty() || text.back() != '\n' || lines.size() < 9) {
    document.error = "not a whole document";
    return document;
  }
  document.header.assign(lines.begin(), lines.begin() + 7);
  std::smatch match;
  const std::regex length(R"(  <Length>(0|[1-9][0-9]*)</Length>)");
  if (!std::regex_match(lines[3], match, length)) document.error = "bad Length: " + lines[3];
  if (document.error.empty()) document.length = std::stoll(match[1]);
  // Positional notation only: no exponent, no trailing zero, "0" and "1" alone.
  const std::regex point(R"(    <Point>(0|[1-9][0-9]*),(0|1|0\.[0-9]*[1-9])</Point>)");
  for (std::size_t i = 7; i + 2 < lines.size(); ++i) {
    if (!std::regex_match(lines[i], match, point)) {
      document.error = "bad Point line: " + lines[i];
      return document;
    }
    const std::string value = match[2];
    float read = 0;
    std::from_chars(value.data(), value.data() + value.size(), read);
    document.indices.push_back(std::stoll(match[1]));
    document.texts.push_back(value);
    document.values.push_back(read);
  }
  if (lines[lines.size() - 2] != "  </Points>" || lines.back() != "</Envelope>") {
    document.error = "bad trailer";
  }
  return document;
}

// The inputs: known signals written with libsndfile's writer.
class SoundConverterTest : public test_support::ConverterFolder {
 protected:
  void SetUp() override {
    ConverterFolder::SetUp();
    using morvelin::test_support::Sine;
    using morvelin::test_support::WriteSound;
    using morvelin::test_support::WriteSoundCodes;
    Write("ramp8.wav", WriteSoundCodes({SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 11025, 1}, 256,
                                       [](std::int64_t b, int) {
                                         return static_cast<std::int32_t>((b - 128) * (1 << 24));
                                       }));
    // 2 s of a 2 Hz sine of amplitude 0.8 in both channels.
    Write("slow-sine.wav", WriteSound({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2}, 88200,
                                      [](std::int64_t i, int) { return Sine(0.8, 2, 44100, i); }));
    // 1 s of 1 kHz whose amplitude steps from 0.1 to 0.9 halfway.
    Write("step.wav",
          WriteSound({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1}, 44100, [](std::int64_t i, int) {
            return Sine(i < 22050 ? 0.1 : 0.9, 1000, 44100, i);
          }));
    Write("stereo.wav", WriteSoundCodes({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 2}, 100,
                                        [](std::int64_t, int channel) {
                                          return (channel == 0 ? 16000 : -8000) * (1 << 16);
                                        }));
    Write("long.wav", WriteSoundCodes({SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 1},
                                      kMostPatternPoints + 1, [](std::int64_t, int) { return 0; }));
    Write("empty.wav", WriteSound({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1}, 0,
                                  [](std::int64_t, int) { return 0.0; }));
    std::string ramp(1000, '\0');
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<char>(i % 256);
    WriteFile(work_ / "bytes.raw", ramp);
    WriteFile(work_ / "empty.raw", "");
    WriteFile(work_ / "text.txt", "not a sound\n");
    WriteFile(work_ / "existing.xml", "the previous document\n");
  }

  void Write(const char* name, const std::vector<std::uint8_t>& bytes) {
    WriteFile(work_ / name, std::string(bytes.begin(), bytes.end()));
  }

  // Runs the converter and reads the document it wrote on standard output
  // after checking that it exited 0, said nothing and changed no file.
  Document Convert(std::vector<std::string> arguments) {
    const std::map<std::string, std::string> before = Snapshot(work_);
    const ProcessOutcome outcome = Run({.arguments = std::move(arguments)});
    EXPECT_EQ(outcome.exit_status, 0) << outcome.standard_error;
    EXPECT_EQ(outcome.standard_error, "");
    EXPECT_EQ(Snapshot(work_), before);
    Document document = ReadDocument(outcome.standard_output);
    EXPECT_EQ(document.error, "");
    return document;
  }

  // xmllint's verdict on `document` against the envelope schema; empty
  // when it is valid.
  std::string SchemaErrors(const std::string& document) {
    const fs::path file = root_ / "document.xml";
    WriteFile(file, document);
    const ProcessOutcome outcome = test_support::RunProcess(
        MORVELIN_XMLLINT, {.arguments = {"--noout", "--schema", kSchema.string(), file.string()}},
        capture_);
    return outcome.exit_status == 0 ? ""
                                    : outcome.standard_error + " (exit status " +
                                          std::to_string(outcome.exit_status) + ")";
  }
};

TEST_F(SoundConverterTest, DecodedEightBitRampGivesEachByteOver255) {
  const Document document = Convert({"--decode", "ramp8.wav"});
  EXPECT_EQ(document.length, 255);
  ASSERT_EQ(document.values.size(), 256U);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(document.indices[b], b);
    EXPECT_NEAR(document.values[b], b / 255.0, 1e-6) << "byte " << b;
  }
  EXPECT_EQ(document.texts.front(), "0");
  EXPECT_EQ(document.texts.back(), "1");
}

struct RangeCase {
  const char* name;
  std::vector<std::string> options;
  double at_zero;  // where byte 0 goes
  double at_one;   // and byte 255
  const char* first_text;
  const char* last_text;
  friend void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }
};

class RangedRun : public SoundConverterTest, public ::testing::WithParamInterface<RangeCase> {};

// Each byte b of the ramp, b / 255, lands at its place between the ends, and
// the ends are written as the numbers given.
TEST_P(RangedRun, PutsEachValueBetweenTheEndsGiven) {
  const RangeCase& c = GetParam();
  std::vector<std::string> arguments = c.options;
  arguments.insert(arguments.begin(), "--decode");
  arguments.emplace_back("ramp8.wav");
  const Document document = Convert(arguments);
  ASSERT_EQ(document.values.size(), 256U);
  for (int b = 0; b < 256; ++b) {
    EXPECT_NEAR(document.values[b], c.at_zero + (c.at_one - c.at_zero) * b / 255.0, 1e-6)
        << "byte " << b;
  }
  EXPECT_EQ(document.texts.front(), c.first_text);
  EXPECT_EQ(document.texts.back(), c.last_text);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, RangedRun,
    ::testing::Values(
        RangeCase{"Inverted", {"--invert"}, 1, 0, "1", "0"},
        RangeCase{"IntoTheMiddle", {"--range", "0.2:0.8"}, 0.2, 0.8, "0.2", "0.8"},
        RangeCase{"UpsideDown", {"--range", "0.8:0.2"}, 0.8, 0.2, "0.8", "0.2"},
        RangeCase{"InvertedRange", {"--invert", "--range", "0.2:0.8"}, 0.8, 0.2, "0.8", "0.2"},
        RangeCase{"ToOneValue", {"--range", "0.5:0.5"}, 0.5, 0.5, "0.5", "0.5"}),
    [](const auto& info) { return std::string(info.param.name); });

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

// Each part of a split holds its lines' points, from time 0.
TEST_F(SoundConverterTest, SplitWithFewerPointsALineKeepsEachPartsTimes) {
  const ProcessOutcome outcome =
      Run({.arguments = {"--decode", "--tempo", "120", "--split", "12", "--per-line", "2", "-o",
                         (work_ / "pad.xml").string(), "slow-sine.wav"}});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  const Document first = ReadDocument(ReadWholeFile(work_ / "pad-001.xml"));
  const Document second = ReadDocument(ReadWholeFile(work_ / "pad-002.xml"));
  EXPECT_EQ(first.length, 12 * 256 - 1);
  EXPECT_EQ(second.length, 4 * 256 - 1);
  ASSERT_EQ(first.indices.size(), 24U);
  ASSERT_EQ(second.indices.size(), 8U);
  EXPECT_EQ(first.indices.back(), 23 * 128);
  EXPECT_EQ(second.indices.front(), 0);
  EXPECT_EQ(second.indices.back(), 7 * 128);
}

// The step sits at point 50 of 100; away from it (and from the ends) the
// peak is the amplitude and the RMS the amplitude over sqrt 2.
TEST_F(SoundConverterTest, FollowedToneShowsItsAmplitudeStep) {
  const Document peak = Convert({"--decode", "--follow", "peak", "--points", "100", "step.wav"});
  const Document rms = Convert({"--decode", "--follow", "rms", "--points", "100", "step.wav"});
  ASSERT_EQ(peak.values.size(), 100U);
  ASSERT_EQ(rms.values.size(), 100U);
  for (int i = 10; i < 90; ++i) {
    if (i > 40 && i < 60) continue;
    const double amplitude = i < 50 ? 0.1 : 0.9;
    EXPECT_NEAR(peak.values[i], amplitude, 0.01) << "point " << i;
    EXPECT_NEAR(rms.values[i], amplitude / std::numbers::sqrt2, 0.01) << "point " << i;
  }
}

struct BandCase {
  const char* name;
  const char* band;
  double before;  // the 1 kHz tone's peak before its step, and after
  double after;
  friend void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }
};

class BandRun : public SoundConverterTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(BandRun, FollowsTheToneOnlyWithinItsBand) {
  const Document peak = Convert(
      {"--decode", "--band", GetParam().band, "--follow", "peak", "--points", "100", "step.wav"});
  ASSERT_EQ(peak.values.size(), 100U);
  for (int i = 10; i < 90; ++i) {
    if (i > 40 && i < 60) continue;
    EXPECT_NEAR(peak.values[i], i < 50 ? GetParam().before : GetParam().after, 0.01)
        << "point " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Bands, BandRun,
                         ::testing::Values(BandCase{"AroundTheTone", "500:2000", 0.1, 0.9},
                                           BandCase{"BelowTheTone", "0:500", 0, 0},
                                           BandCase{"AboveTheTone", "2000:max", 0, 0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SoundConverterTest, BandBeyondTheSoundsHighestFrequencyFailsNamingTheFile) {
  const ProcessOutcome outcome =
      Run({.arguments = {"--decode", "--band", "0:30000", "--follow", "peak", "step.wav"}});
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.standard_output, "");
  EXPECT_EQ(outcome.standard_error,
            "morvelin-convert: step.wav: the band's top, 30000 Hz, lies beyond this sound's "
            "highest frequency, 22050 Hz (half its rate of 44100 Hz)\n");
}

struct SilenceCase {
  const char* name;
  int format;          // libsndfile's; 0 for undecoded bytes of 128
  bool float_samples;  // written as samples of 0.0 rather than zero codes
  friend void PrintTo(const SilenceCase& c, std::ostream* os) { *os << c.name; }
};

class DigitalSilence : public SoundConverterTest,
                       public ::testing::WithParamInterface<SilenceCase> {};

// A zero code lies half a step above the middle of an integer encoding's
// codes; its amplitude is still nothing at all, fitted or not.
TEST_P(DigitalSilence, FollowsToExactlyZero) {
  const SilenceCase& c = GetParam();
  constexpr std::int64_t kFrames = 2000;
  std::vector<std::string> input = {"--decode", "silence.snd"};
  if (c.format == 0) {
    WriteFile(work_ / "silence.snd", std::string(kFrames, '\x80'));
    input = {"silence.snd"};
  } else if (c.float_samples) {
    Write("silence.snd", morvelin::test_support::WriteSound({c.format, 8000, 2}, kFrames,
                                                            [](std::int64_t, int) { return 0.0; }));
  } else {
    Write("silence.snd", morvelin::test_support::WriteSoundCodes(
                             {c.format, 8000, 2}, kFrames, [](std::int64_t, int) { return 0; }));
  }
  for (const char* follow : {"peak", "rms"}) {
    for (const std::int64_t points : {kFrames, std::int64_t{100}}) {
      std::vector<std::string> arguments = {"--follow", follow, "--points", std::to_string(points)};
      arguments.insert(arguments.end(), input.begin(), input.end());
      const Document document = Convert(arguments);
      ASSERT_EQ(static_cast<std::int64_t>(document.texts.size()), points) << follow;
      for (const std::string& text : document.texts)
        ASSERT_EQ(text, "0") << follow << " " << points;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, DigitalSilence,
    ::testing::Values(SilenceCase{"WavUnsigned8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, false},
                      SilenceCase{"AiffSigned8", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, false},
                      SilenceCase{"Wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, false},
                      SilenceCase{"Flac16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false},
                      SilenceCase{"Wav24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, false},
                      SilenceCase{"Wav32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, false},
                      SilenceCase{"WavFloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, true},
                      SilenceCase{"WavDouble", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, true},
                      SilenceCase{"UndecodedBytes", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

using test_support::Sine;

// The level options' runs, whose documents are checked against the envelope
// schema as well.
class LevelConverterTest : public SoundConverterTest {
 protected:
  Document ConvertValid(const std::vector<std::string>& arguments) {
    const ProcessOutcome outcome = Run({.arguments = arguments});
    EXPECT_EQ(outcome.exit_status, 0) << outcome.standard_error;
    EXPECT_EQ(outcome.standard_error, "");
    EXPECT_EQ(SchemaErrors(outcome.standard_output), "");
    Document document = ReadDocument(outcome.standard_output);
    EXPECT_EQ(document.error, "");
    return document;
  }
};

// A tone of amplitude 0.8 at 500 Hz in bursts of 0.1 s, every other tenth of
// a second from 0.1 s on, over 1 s at 8 kHz: bursts on [0.1, 0.2), [0.3,
// 0.4), ... [0.9, 1).
bool InBurst(double seconds) {
  return seconds >= 0 && static_cast<int>(std::floor(seconds * 10)) % 2 == 1;
}

std::vector<std::uint8_t> BurstTrain() {
  return test_support::WriteSound(
      {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1}, 8000, [](std::int64_t i, int) {
        return InBurst(static_cast<double>(i) / 8000) ? test_support::Sine(0.8, 500, 8000, i) : 0.0;
      });
}

// The milliseconds from `ms` to the nearest tenth of a second.
double FromATenth(double ms) { return std::abs(ms - std::round(ms / 100) * 100); }

struct GateRunCase {
  const char* name;
  std::vector<std::string> options;  // besides --decode --follow peak --points 100
  double hold_ms;                    // how long the gate stays open after a burst
  friend void PrintTo(const GateRunCase& c, std::ostream* os) { *os << c.name; }
};

class GateRun : public SoundConverterTest, public ::testing::WithParamInterface<GateRunCase> {};

// Every point is exactly 0 or 1: open during the bursts and the hold after
// each, closed between them, opening once a burst. Only the points within
// the follower's half window and one point of an edge may fall either way.
// Point i stands at i x 10 ms.
TEST_P(GateRun, GivesExactRunsOfZeroAndOneAtTheBurstEdges) {
  const GateRunCase& c = GetParam();
  Write("bursts.wav", BurstTrain());
  std::vector<std::string> arguments = {"--decode", "--follow", "peak", "--points", "100"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  arguments.push_back("bursts.wav");
  const ProcessOutcome outcome = Run({.arguments = arguments});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(SchemaErrors(outcome.standard_output), "");
  const Document document = ReadDocument(outcome.standard_output);
  ASSERT_EQ(document.error, "");
  ASSERT_EQ(document.texts.size(), 100U);
  int openings = 0;
  for (std::size_t i = 0; i < 100; ++i) {
    const std::string& text = document.texts[i];
    ASSERT_TRUE(text == "0" || text == "1") << "point " << i << ": " << text;
    if (i > 0 && text == "1" && document.texts[i - 1] == "0") ++openings;
    const double ms = static_cast<double>(i) * 10;
    if (FromATenth(ms) <= 15 || FromATenth(ms - c.hold_ms) <= 15) continue;
    // The hold is shorter than a gap: open at either end of it is open.
    const bool open = InBurst(ms / 1000) || InBurst((ms - c.hold_ms) / 1000);
    EXPECT_EQ(text, open ? "1" : "0") << "point " << i;
  }
  EXPECT_EQ(openings, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Gates, GateRun,
    ::testing::Values(GateRunCase{"OneLevel", {"--gate", "0.5"}, 0},
                      GateRunCase{"ClosingLower", {"--gate", "0.6:0.05"}, 0},
                      // A peak of 0.8 is -1.9 dB: 0.95 over a floor of -40.
                      GateRunCase{"InDecibels", {"--db", "-40", "--gate", "0.9"}, 0},
                      GateRunCase{"Normalized", {"--normalize", "--gate", "0.8"}, 0},
                      GateRunCase{"Held", {"--gate", "0.5", "--hold", "40"}, 40}),
    [](const auto& info) { return std::string(info.param.name); });

// With a gate, the attack fades the gate's output in rather than slowing the
// level it judges: each burst gives one run of rising values, which falls to
// 0 at once (no release) as the burst ends.
TEST_F(SoundConverterTest, GateAttackFadesTheGateInAtEachBurst) {
  Write("bursts.wav", BurstTrain());
  const Document document = Convert({"--decode", "--follow", "peak", "--points", "100", "--gate",
                                     "0.5", "--attack", "20", "bursts.wav"});
  ASSERT_EQ(document.values.size(), 100U);
  int runs = 0;
  for (std::size_t i = 0; i < 100; ++i) {
    const float value = document.values[i];
    if (value == 0) continue;
    if (i == 0 || document.values[i - 1] == 0) {
      ++runs;
      // One point of a 20 ms attack at 10 ms a point: 1 - e^(-1/2).
      EXPECT_NEAR(value, 1 - std::exp(-0.5), 1e-6) << "point " << i;
    } else {
      EXPECT_GT(value, document.values[i - 1]) << "point " << i;
    }
  }
  EXPECT_EQ(runs, 5);
}

struct DecibelRunCase {
  const char* name;
  const char* follow;
  double amplitude;  // of a 1 kHz tone
  const char* floor;
  double level;  // what the follower sees: the amplitude, or the RMS a / sqrt 2
  friend void PrintTo(const DecibelRunCase& c, std::ostream* os) { *os << c.name; }
};

class DecibelRun : public LevelConverterTest,
                   public ::testing::WithParamInterface<DecibelRunCase> {};

// The middle points give (20 log10(level) - FLOOR) / -FLOOR, held to [0, 1].
TEST_P(DecibelRun, GivesTheLevelInDecibelsAboveTheFloor) {
  const DecibelRunCase& c = GetParam();
  Write("tone.wav", test_support::WriteSound(
                        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1}, 8000,
                        [&c](std::int64_t i, int) { return Sine(c.amplitude, 1000, 8000, i); }));
  const Document document = ConvertValid({"--decode", "--follow", c.follow, "--window", "50",
                                          "--db", c.floor, "--points", "50", "tone.wav"});
  ASSERT_EQ(document.values.size(), 50U);
  const double floor = std::stod(c.floor);
  const double expected = std::clamp((20 * std::log10(c.level) - floor) / -floor, 0.0, 1.0);
  for (std::size_t i = 10; i < 40; ++i) EXPECT_NEAR(document.values[i], expected, 0.002) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Tones, DecibelRun,
    ::testing::Values(
        // -20 dBFS RMS over a floor of -60: 40 / 60, 0.667.
        DecibelRunCase{"RmsMinusTwentyOverSixty", "rms", 0.1 * std::numbers::sqrt2, "-60", 0.1},
        DecibelRunCase{"RmsMinusFortyOverSixty", "rms", 0.01 * std::numbers::sqrt2, "-60", 0.01},
        DecibelRunCase{"PeakOfAHalfOverThirty", "peak", 0.5, "-30", 0.5},
        DecibelRunCase{"FullScalePeakOverTheLowestFloor", "peak", 1, "-120", 1},
        DecibelRunCase{"RmsBelowTheFloor", "rms", 0.001 * std::numbers::sqrt2, "-40", 0.001}),
    [](const auto& info) { return std::string(info.param.name); });

// The amplitude of bump.wav at `seconds`: from 0.1 at its ends up to 0.9
// halfway, smoothly, so that fitting it rings nowhere.
double Bump(double seconds) {
  const double rise = std::sin(std::numbers::pi * seconds);
  return 0.1 + 0.8 * rise * rise;
}

// The dB of a level over a floor, as --db gives it.
double OverFloor(double level, double floor) { return (20 * std::log10(level) - floor) / -floor; }

struct NormalizeRunCase {
  const char* name;
  std::vector<std::string> options;  // on bump.wav, its peak, to 100 points
  std::function<double(double level)> expected;
  float loudest;     // what the loudest point gives, exactly
  bool upside_down;  // the loudest point is the lowest
  friend void PrintTo(const NormalizeRunCase& c, std::ostream* os) { *os << c.name; }
};

class NormalizeRun : public LevelConverterTest,
                     public ::testing::WithParamInterface<NormalizeRunCase> {};

// The loudest point, 0.9 halfway, becomes 1 and the rest follow in
// proportion, before the range.
TEST_P(NormalizeRun, ScalesTheLoudestPointToOne) {
  const NormalizeRunCase& c = GetParam();
  Write("bump.wav", test_support::WriteSound(
                        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1}, 8000, [](std::int64_t i, int) {
                          return Sine(Bump(static_cast<double>(i) / 8000), 500, 8000, i);
                        }));
  std::vector<std::string> arguments = {"--decode", "--follow", "peak", "--window",
                                        "2",        "--points", "100",  "--normalize"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  arguments.push_back("bump.wav");
  const Document document = ConvertValid(arguments);
  ASSERT_EQ(document.values.size(), 100U);
  for (std::size_t i = 0; i < 100; ++i) {
    EXPECT_NEAR(document.values[i], c.expected(Bump(static_cast<double>(i) / 100)), 0.005)
        << "point " << i;
  }
  const auto [lowest, highest] = std::ranges::minmax(document.values);
  EXPECT_EQ(c.upside_down ? lowest : highest, c.loudest);
}

INSTANTIATE_TEST_SUITE_P(
    Bumps, NormalizeRun,
    ::testing::Values(
        NormalizeRunCase{"Linear", {}, [](double level) { return level / 0.9; }, 1, false},
        NormalizeRunCase{"InDecibels",
                         {"--db", "-40"},
                         [](double level) { return OverFloor(level, -40) / OverFloor(0.9, -40); },
                         1,
                         false},
        NormalizeRunCase{"ThenRanged",
                         {"--range", "0.5:0.1"},
                         [](double level) { return 0.5 - 0.4 * level / 0.9; },
                         0.1F,
                         true},
        NormalizeRunCase{
            "ThenInverted", {"--invert"}, [](double level) { return 1 - level / 0.9; }, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The largest swing of a quiet waveform reaches 0 or 1; its shape stays.
TEST_F(LevelConverterTest, NormalizedQuietWaveformSwingsFromZeroToOne) {
  Write("quiet.wav",
        test_support::WriteSound({SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1}, 8000,
                                 [](std::int64_t i, int) { return Sine(0.25, 2, 8000, i); }));
  const Document document =
      ConvertValid({"--decode", "--points", "200", "--normalize", "quiet.wav"});
  ASSERT_EQ(document.values.size(), 200U);
  const auto [lowest, highest] = std::ranges::minmax(document.values);
  EXPECT_TRUE(lowest == 0 || highest == 1) << lowest << " " << highest;
  for (std::size_t i = 0; i < 200; ++i) {
    const double expected =
        0.5 + 0.5 * std::sin(2 * std::numbers::pi * 2 * static_cast<double>(i) / 200.0);
    EXPECT_NEAR(document.values[i], expected, 0.01) << i;
  }
}

struct SilentNormalizeCase {
  const char* name;
  std::vector<std::string> options;
  const char* text;  // of every point
  friend void PrintTo(const SilentNormalizeCase& c, std::ostream* os) { *os << c.name; }
};

class SilentNormalize : public SoundConverterTest,
                        public ::testing::WithParamInterface<SilentNormalizeCase> {};

TEST_P(SilentNormalize, LeavesTheValuesAndSaysSo) {
  const SilentNormalizeCase& c = GetParam();
  Write("silence.wav", test_support::WriteSound({SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1}, 4000,
                                                [](std::int64_t, int) { return 0.0; }));
  std::vector<std::string> arguments = {"--decode", "--normalize", "--points", "50"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  arguments.push_back("silence.wav");
  const ProcessOutcome outcome = Run({.arguments = arguments});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.standard_error,
            "morvelin-convert: silence.wav: note: --normalize found nothing but silence and left "
            "it as it is\n");
  const Document document = ReadDocument(outcome.standard_output);
  ASSERT_EQ(document.error, "");
  ASSERT_EQ(document.texts.size(), 50U);
  for (const std::string& text : document.texts) ASSERT_EQ(text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Sounds, SilentNormalize,
    ::testing::Values(SilentNormalizeCase{"Waveform", {}, "0.5"},
                      SilentNormalizeCase{"Followed", {"--follow", "rms"}, "0"},
                      SilentNormalizeCase{"InDecibels", {"--follow", "rms", "--db", "-60"}, "0"}),
    [](const auto& info) { return std::string(info.param.name); });

// 3 s at 8 kHz: a 500 Hz tone of amplitude 0.5 for a second, a second of
// silence, the tone again.
std::vector<std::uint8_t> ToneSilenceTone() {
  return test_support::WriteSound(
      {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1}, 24000,
      [](std::int64_t i, int) { return i / 8000 == 1 ? 0.0 : Sine(0.5, 500, 8000, i); });
}

struct PartRunCase {
  const char* name;
  std::vector<std::string> options;  // besides --decode, on the tone, silence and tone
  std::size_t points;
  const char* every_text;  // of every point, where not null
  double middle;           // otherwise the middle points' value
  friend void PrintTo(const PartRunCase& c, std::ostream* os) { *os << c.name; }
};

class PartRun : public LevelConverterTest, public ::testing::WithParamInterface<PartRunCase> {};

TEST_P(PartRun, ConvertsOnlyThePartAsked) {
  const PartRunCase& c = GetParam();
  Write("tst.wav", ToneSilenceTone());
  std::vector<std::string> arguments = {"--decode"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  arguments.push_back("tst.wav");
  const Document document = ConvertValid(arguments);
  ASSERT_EQ(document.texts.size(), c.points);
  if (c.every_text != nullptr) {
    for (const std::string& text : document.texts) ASSERT_EQ(text, c.every_text);
  } else {
    for (std::size_t i = c.points / 10; i < c.points * 9 / 10; ++i) {
      EXPECT_NEAR(document.values[i], c.middle, 0.01) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, PartRun,
    ::testing::Values(
        PartRunCase{"TheSilenceFollowed",
                    {"--follow", "peak", "--start", "1.2", "--end", "1.8", "--points", "60"},
                    60,
                    "0",
                    0},
        PartRunCase{"TheSilencesWaveform", {"--start", "1", "--end", "2"}, 8000, "0.5", 0},
        PartRunCase{"TheSilenceOnFourLines",
                    {"--follow", "rms", "--start", "1.1", "--end", "1.9", "--lines", "4"},
                    1024,
                    "0",
                    0},
        PartRunCase{"TheSecondToneToTheEnd",
                    {"--follow", "peak", "--start", "2", "--points", "50"},
                    50,
                    nullptr,
                    0.5},
        // 1 s at 120 BPM and 4 LPB: 8 lines of 256 points.
        PartRunCase{"TempoCountsThePart",
                    {"--start", "1", "--end", "2", "--tempo", "120"},
                    2048,
                    "0.5",
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

// Each part of the split begins a pattern's worth after the last, from the
// part's start: the first is the silence, the second the tone.
TEST_F(SoundConverterTest, SplitPartsStartAtThePartsStart) {
  Write("tst.wav", ToneSilenceTone());
  const ProcessOutcome outcome =
      Run({.arguments = {"--decode", "--follow", "peak", "--start", "1", "--end", "3", "--tempo",
                         "120", "--split", "8", "-o", "part.xml", "tst.wav"}});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  const Document silence = ReadDocument(ReadWholeFile(work_ / "part-001.xml"));
  const Document tone = ReadDocument(ReadWholeFile(work_ / "part-002.xml"));
  ASSERT_EQ(silence.texts.size(), 2048U);
  ASSERT_EQ(tone.texts.size(), 2048U);
  EXPECT_FALSE(fs::exists(work_ / "part-003.xml"));
  // Fitting rings ahead of the tone for some hundred points.
  for (std::size_t i = 0; i < 1500; ++i) ASSERT_EQ(silence.texts[i], "0") << i;
  for (std::size_t i = 200; i < 1900; ++i) EXPECT_NEAR(tone.values[i], 0.5, 0.01) << i;
}

TEST_F(SoundConverterTest, StartAtOrBeyondTheEndIsRefusedNamingTheFile) {
  Write("tst.wav", ToneSilenceTone());
  for (const char* start : {"3", "4.5"}) {
    const ProcessOutcome outcome =
        Run({.arguments = {"--decode", "--start", start, "-o", "out.xml", "tst.wav"}});
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.standard_error, "morvelin-convert: tst.wav: the start, " +
                                          std::string(start) +
                                          " s, is at or beyond the sound's end: it lasts 3 s\n");
    EXPECT_FALSE(fs::exists(work_ / "out.xml"));
  }
}

struct NotANumberRunCase {
  const char* name;
  std::vector<std::int64_t> not_a_number;  // the frames that are NaN, of 8000 silent ones
  std::vector<std::string> arguments;
  std::int64_t points;
  const char* standard_error;
  friend void PrintTo(const NotANumberRunCase& c, std::ostream* os) { *os << c.name; }
};

class NotANumberRun : public SoundConverterTest,
                      public ::testing::WithParamInterface<NotANumberRunCase> {};

// A NaN was once a full-scale spike in a silent sound; it is silence, and
// one line says how many there were.
TEST_P(NotANumberRun, IsSilenceWithOneWarningLine) {
  const NotANumberRunCase& c = GetParam();
  Write("nan.wav", morvelin::test_support::WriteSound(
                       {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1}, 8000, [&](std::int64_t i, int) {
                         return std::ranges::count(c.not_a_number, i) > 0
                                    ? std::numeric_limits<double>::quiet_NaN()
                                    : 0.0;
                       }));
  const ProcessOutcome outcome = Run({.arguments = c.arguments});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.standard_error, c.standard_error);
  const Document document = ReadDocument(outcome.standard_output);
  ASSERT_EQ(document.error, "");
  ASSERT_EQ(static_cast<std::int64_t>(document.texts.size()), c.points);
  for (const std::string& text : document.texts) ASSERT_EQ(text, "0.5");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotANumberRun,
    ::testing::Values(
        NotANumberRunCase{"OneInEveryFrame",
                          {4000},
                          {"--decode", "nan.wav"},
                          8000,
                          "morvelin-convert: nan.wav: warning: 1 sample is not a number (NaN); it "
                          "counts as silence\n"},
        NotANumberRunCase{"ThreeFitted",
                          {0, 4000, 7999},
                          {"--decode", "--lines", "16", "nan.wav"},
                          4096,
                          "morvelin-convert: nan.wav: warning: 3 samples are not a number (NaN); "
                          "they count as silence\n"}),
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

struct SplitCase {
  const char* tempo;
  std::vector<std::int64_t> points;  // of each file
  friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.tempo << " BPM"; }
};

class SplitRun : public SoundConverterTest, public ::testing::WithParamInterface<SplitCase> {};

// 4-line patterns hold 1024 points: 4096 points make four files; 4266.7,
// rounded to 4267, make four and one of 171.
TEST_P(SplitRun, WritesNumberedPatternsThatJoinIntoTheWholeEnvelope) {
  const SplitCase& c = GetParam();
  const Document whole = Convert({"--decode", "--tempo", c.tempo, "slow-sine.wav"});
  const std::map<std::string, std::string> before = Snapshot(work_);
  const ProcessOutcome outcome = Run({.arguments = {"--decode", "--tempo", c.tempo, "--split", "4",
                                                    "-o", "pad.xml", "slow-sine.wav"}});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(outcome.standard_output, "");

  std::map<std::string, std::string> expected = before;
  std::vector<std::string> joined;
  for (std::size_t n = 0; n < c.points.size(); ++n) {
    const std::string name = "pad-00" + std::to_string(n + 1) + ".xml";
    const std::string text = ReadWholeFile(work_ / name);
    expected[name] = text;
    EXPECT_EQ(SchemaErrors(text), "") << name;
    const Document part = ReadDocument(text);
    ASSERT_EQ(part.error, "") << name;
    EXPECT_EQ(part.length, c.points[n] - 1) << name;
    ASSERT_EQ(static_cast<std::int64_t>(part.indices.size()), c.points[n]) << name;
    EXPECT_EQ(part.indices.front(), 0) << name;
    joined.insert(joined.end(), part.texts.begin(), part.texts.end());
  }
  EXPECT_EQ(Snapshot(work_), expected);
  EXPECT_EQ(joined, whole.texts);
}

INSTANTIATE_TEST_SUITE_P(Tempos, SplitRun,
                         ::testing::Values(SplitCase{"120", {1024, 1024, 1024, 1024}},
                                           SplitCase{"125", {1024, 1024, 1024, 1024, 171}}));

struct SummaryCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> outputs;  // files of the work folder; none: standard output
  friend void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }
};

class SummaryRun : public SoundConverterTest, public ::testing::WithParamInterface<SummaryCase> {};

// With audio options the summary tells the Point lines written, counted
// here in the documents themselves: after a reduction, over all patterns.
TEST_P(SummaryRun, TellsThePointsWritten) {
  const SummaryCase& c = GetParam();
  std::vector<std::string> arguments = c.arguments;
  arguments.push_back("--summary");
  const ProcessOutcome outcome = Run({.arguments = arguments});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  std::int64_t lines = 0;
  const std::vector<std::string> texts =
      c.outputs.empty() ? std::vector<std::string>{outcome.standard_output} : [&] {
        std::vector<std::string> files;
        for (const std::string& name : c.outputs) files.push_back(ReadWholeFile(work_ / name));
        return files;
      }();
  for (const std::string& text : texts) {
    const Document document = ReadDocument(text);
    ASSERT_EQ(document.error, "");
    lines += static_cast<std::int64_t>(document.indices.size());
  }
  const std::regex summary(
      R"(XML Envelope Generated\. ([0-9]+) points created in [0-9]+[.,][0-9][0-9] seconds\.\n)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(outcome.standard_error, match, summary)) << outcome.standard_error;
  EXPECT_EQ(std::stoll(match[1]), lines);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SummaryRun,
    ::testing::Values(
        SummaryCase{"Fitted", {"--decode", "--points", "100", "slow-sine.wav"}, {}},
        SummaryCase{
            "Reduced", {"--decode", "--points", "2000", "--reduce", "0.01", "slow-sine.wav"}, {}},
        SummaryCase{
            "Split",
            {"--decode", "--tempo", "125", "--split", "4", "-o", "pad.xml", "slow-sine.wav"},
            {"pad-001.xml", "pad-002.xml", "pad-003.xml", "pad-004.xml", "pad-005.xml"}},
        SummaryCase{"SplitAndReduced",
                    {"--decode", "--tempo", "125", "--split", "4", "--reduce", "0.05", "-o",
                     "pad.xml", "slow-sine.wav"},
                    {"pad-001.xml", "pad-002.xml", "pad-003.xml", "pad-004.xml", "pad-005.xml"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct HintCase {
  const char* name;
  std::function<std::string()> bytes;
  std::vector<std::string> options;  // before the input, in.snd
  const char* kind;                  // of sound file the note names; none: no note
  friend void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }
};

class DecodeHint : public SoundConverterTest, public ::testing::WithParamInterface<HintCase> {};

std::string SoundBytes(int format) {
  const std::vector<std::uint8_t> bytes = morvelin::test_support::WriteSound(
      {format, 8000, 1}, 400,
      [](std::int64_t i, int) { return morvelin::test_support::Sine(0.5, 100, 8000, i); });
  return {bytes.begin(), bytes.end()};
}

// The four bytes of an MPEG audio frame's header, then its bytes.
std::string Mp3FrameHeader(const char* header) {
  return std::string(header, 4) + std::string(413, '\x55');
}

// A sound file converted as bytes gets its byte document as always, exit
// status 0, and one line that suggests --decode; other bytes get no line.
TEST_P(DecodeHint, SuggestsDecodeForWhatBeginsLikeASoundFile) {
  const HintCase& c = GetParam();
  const std::string bytes = c.bytes();
  WriteFile(work_ / "in.snd", bytes);
  std::vector<std::string> arguments = c.options;
  arguments.push_back("in.snd");
  const ProcessOutcome outcome = Run({.arguments = arguments});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.standard_error,
            c.kind
                ? std::string("morvelin-convert: in.snd: note: this begins like a sound file (") +
                      c.kind + "); add --decode to convert its sound rather than its bytes\n"
                : "");
  if (c.options.empty()) {
    EXPECT_EQ(outcome.standard_output, test_support::DocumentText(bytes));
  } else {
    const Document document = ReadDocument(outcome.standard_output);
    EXPECT_EQ(document.error, "");
    EXPECT_EQ(document.values.size(), 64U);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DecodeHint,
    ::testing::Values(
        HintCase{"Wav", [] { return SoundBytes(SF_FORMAT_WAV | SF_FORMAT_PCM_16); }, {}, "WAV"},
        HintCase{"WavFitted",
                 [] { return SoundBytes(SF_FORMAT_WAV | SF_FORMAT_PCM_16); },
                 {"--points", "64"},
                 "WAV"},
        HintCase{"Aiff", [] { return SoundBytes(SF_FORMAT_AIFF | SF_FORMAT_PCM_16); }, {}, "AIFF"},
        HintCase{"Aifc",
                 [] {
                   return std::string(
                       "FORM\0\0\0\x20"
                       "AIFCFVER",
                       16);
                 },
                 {},
                 "AIFF"},
        HintCase{"Flac", [] { return SoundBytes(SF_FORMAT_FLAC | SF_FORMAT_PCM_16); }, {}, "FLAC"},
        HintCase{"Ogg", [] { return SoundBytes(SF_FORMAT_OGG | SF_FORMAT_VORBIS); }, {}, "Ogg"},
        HintCase{"RiffThatIsNotAWav",
                 [] { return std::string("RIFF\0\0\0\0AVI LIST", 16); },
                 {},
                 nullptr},
        HintCase{"ShorterThanATag", [] { return std::string("fLa"); }, {}, nullptr},
        HintCase{"WaveTagInTheWrongPlace",
                 [] { return std::string("RIFFWAVE\0\0\0\0", 12); },
                 {},
                 nullptr},
        HintCase{"Mp3Frame", [] { return Mp3FrameHeader("\xFF\xFB\x90\x64"); }, {}, "MP3"},
        HintCase{"Mpeg2Mp3Frame", [] { return Mp3FrameHeader("\xFF\xF3\x48\xC4"); }, {}, "MP3"},
        HintCase{"Id3Tag",
                 [] { return std::string("ID3\x04\0\0\0\0\0\x0A", 10) + std::string(300, 'x'); },
                 {},
                 "MP3"},
        HintCase{"Mp3FrameOfReservedBitRate",
                 [] { return Mp3FrameHeader("\xFF\xFB\xF0\x64"); },
                 {},
                 nullptr},
        HintCase{"Mp2Frame", [] { return Mp3FrameHeader("\xFF\xFD\x90\x64"); }, {}, nullptr},
        HintCase{"AllOnes", [] { return std::string(300, '\xFF'); }, {}, nullptr},
        HintCase{"Bytes", [] { return std::string(300, '\x80'); }, {"--points", "64"}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct EarlierRunCase {
  bool run_in_songs;   // the converter's working folder: songs, or the one above
  const char* output;  // as given to -o
  const char* stem;    // of the documents' names in songs
  const char* extension;
  friend void PrintTo(const EarlierRunCase& c, std::ostream* os) { *os << c.output; }
};

class SplitAfterALongerRun : public SoundConverterTest,
                             public ::testing::WithParamInterface<EarlierRunCase> {};

// An earlier run left seven documents (and one of more than 999) in songs;
// this one makes four, and removes the earlier 5 to 7 and 1000 once its own
// are in place. Names this program would not give, folders and other files
// stay; a link goes, not what it points to.
TEST_P(SplitAfterALongerRun, RemovesTheEarlierRunsDocumentsBeyondItsLast) {
  const EarlierRunCase& c = GetParam();
  const fs::path songs = work_ / "songs";
  fs::create_directory(songs);
  const auto named = [&](const std::string& middle, const std::string& end) {
    return std::string(c.stem) + middle + end;
  };
  for (const char* number : {"-001", "-002", "-003", "-004", "-005", "-006", "-007", "-1000"}) {
    WriteFile(songs / named(number, c.extension), "earlier\n");
  }
  for (const char* kept : {"-0005", "-000", "-5", "-01000", "-+06", "-006.bak", "x-006"}) {
    WriteFile(songs / named(kept, c.extension), "not a document of an earlier run\n");
  }
  WriteFile(songs / named("-006", ""), "not a document of an earlier run\n");
  WriteFile(songs / "other-006.xml", "another envelope\n");
  fs::create_directory(songs / named("-008", c.extension));
  WriteFile(work_ / "target.txt", "what the link points to\n");
  fs::create_symlink(work_ / "target.txt", songs / named("-009", c.extension));
  std::map<std::string, std::string> expected = Snapshot(songs);

  ProcessSetup setup{.arguments = {"--decode", "--tempo", "120", "--split", "4", "-o", c.output,
                                   c.run_in_songs ? "../slow-sine.wav" : "slow-sine.wav"},
                     .working_directory = c.run_in_songs ? songs : work_};
  const ProcessOutcome outcome = test_support::RunProcess(MORVELIN_CONVERT, setup, capture_);
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  EXPECT_EQ(outcome.standard_error, "");

  for (const char* gone : {"-005", "-006", "-007", "-1000", "-009"}) {
    expected.erase(named(gone, c.extension));
  }
  for (const char* made : {"-001", "-002", "-003", "-004"}) {
    const std::string text = ReadWholeFile(songs / named(made, c.extension));
    EXPECT_EQ(ReadDocument(text).length, 1023) << made;
    expected[named(made, c.extension)] = text;
  }
  EXPECT_EQ(Snapshot(songs), expected);
  EXPECT_EQ(ReadWholeFile(work_ / "target.txt"), "what the link points to\n");
}

INSTANTIATE_TEST_SUITE_P(Outputs, SplitAfterALongerRun,
                         ::testing::Values(EarlierRunCase{true, "pad.xml", "pad", ".xml"},
                                           EarlierRunCase{false, "songs/pad", "pad", ".xml"},
                                           EarlierRunCase{false, "songs/pad.take2.XML", "pad.take2",
                                                          ".XML"}));

struct SplitPictureCase {
  const char* extension;
  std::string head;  // what a file of that kind begins with
  friend void PrintTo(const SplitPictureCase& c, std::ostream* os) { *os << c.extension; }
};

class SplitPictures : public SoundConverterTest,
                      public ::testing::WithParamInterface<SplitPictureCase> {};

// Each part's picture keeps the extension given, as it was written, and is
// of the kind it names; an earlier run's pictures beyond the last go, and
// those of another kind stay.
TEST_P(SplitPictures, KeepTheExtensionGiven) {
  const std::string extension = GetParam().extension;
  WriteFile(work_ / ("pic-006" + extension), "earlier\n");
  WriteFile(work_ / "pic-006.svg", "another kind\n");
  const ProcessOutcome outcome =
      Run({.arguments = {"--decode", "--tempo", "120", "--split", "4", "-o", "pad.xml", "--preview",
                         "pic" + extension, "slow-sine.wav"}});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  std::vector<std::string> pictures;
  for (const fs::directory_entry& entry : fs::directory_iterator(work_)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("pic")) pictures.push_back(name);
  }
  std::sort(pictures.begin(), pictures.end());
  EXPECT_EQ(pictures, (std::vector<std::string>{"pic-001" + extension, "pic-002" + extension,
                                                "pic-003" + extension, "pic-004" + extension,
                                                "pic-006.svg"}));
  for (const char* number : {"-001", "-002", "-003", "-004"}) {
    const std::string picture = ReadWholeFile(work_ / ("pic" + std::string(number) + extension));
    EXPECT_TRUE(picture.starts_with(GetParam().head)) << number;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SplitPictures,
                         ::testing::Values(SplitPictureCase{".BMP", "BM"},
                                           SplitPictureCase{".png", "\x89PNG\r\n\x1a\n"}),
                         [](const auto& info) { return std::string(info.param.extension + 1); });

// The earlier documents are removed only once the new ones are all in
// place: a run that fails leaves them as they were.
TEST_F(SoundConverterTest, FailedSplitLeavesTheEarlierRunsDocuments) {
  for (const char* name : {"pad-001.xml", "pad-002.xml", "pad-005.xml"}) {
    WriteFile(work_ / name, "earlier\n");
  }
  const std::map<std::string, std::string> before = Snapshot(work_);
  const ProcessOutcome outcome = Run(
      {.arguments = {"--decode", "--tempo", "120", "--split", "4", "-o", "pad.xml", "text.txt"}});
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(Snapshot(work_), before);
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

TEST(SplitDocumentPath, NumbersTheFileBeforeItsExtension) {
  EXPECT_EQ(SplitDocumentPath("pad.xml", 1), fs::path("pad-001.xml"));
  EXPECT_EQ(SplitDocumentPath("songs/pad", 12), fs::path("songs/pad-012.xml"));
  EXPECT_EQ(SplitDocumentPath("a.b/pad.XML", 1000), fs::path("a.b/pad-1000.XML"));
}

class CutSound : public SoundConverterTest,
                 public ::testing::WithParamInterface<std::vector<std::string>> {};

// Half of a FLAC file whose header counts 300,000 frames: the document of
// what is there would be several megabytes, beyond any buffer, and standard
// output cannot take it back.
TEST_P(CutSound, WritesNothingToStandardOutput) {
  const std::vector<std::uint8_t> whole = morvelin::test_support::WriteSound(
      {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1}, 300000,
      [](std::int64_t i, int) { return morvelin::test_support::Sine(0.8, 441, 44100, i); });
  Write("cut.flac", {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)});
  std::vector<std::string> arguments = GetParam();
  arguments.push_back("cut.flac");
  const ProcessOutcome outcome = Run({.arguments = arguments});
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.standard_output.size(), 0U);
  EXPECT_TRUE(outcome.standard_error.starts_with("morvelin-convert: cut.flac: "))
      << outcome.standard_error;
  EXPECT_EQ(std::ranges::count(outcome.standard_error, '\n'), 1) << outcome.standard_error;
  EXPECT_TRUE(outcome.standard_error.ends_with("\n")) << outcome.standard_error;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CutSound,
    ::testing::Values(std::vector<std::string>{"--decode"},
                      std::vector<std::string>{"--decode", "--points", "300000"},
                      std::vector<std::string>{"--decode", "--follow", "peak"},
                      std::vector<std::string>{"--decode", "--reduce", "0.001"}));

// A document larger than what is held in memory comes out whole on
// standard output, as it does in a file.
TEST_F(SoundConverterTest, LargeDocumentOnStandardOutputIsTheFilesDocument) {
  Write("noise.wav", morvelin::test_support::WriteSound(
                         {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1}, 400000,
                         [](std::int64_t i, int) { return std::sin(static_cast<double>(i * i)); }));
  const ProcessOutcome printed = Run({.arguments = {"--decode", "noise.wav"}});
  ASSERT_EQ(printed.exit_status, 0) << printed.standard_error;
  ASSERT_GT(printed.standard_output.size(), std::size_t{8} << 20);
  const ProcessOutcome written = Run({.arguments = {"--decode", "-o", "noise.xml", "noise.wav"}});
  ASSERT_EQ(written.exit_status, 0) << written.standard_error;
  EXPECT_TRUE(printed.standard_output == ReadWholeFile(work_ / "noise.xml"));
}

// An MP3 written by libsndfile's own encoder, or nothing where this build of
// libsndfile cannot write MP3.
std::optional<std::vector<std::uint8_t>> Mp3Sound(std::int64_t frames) {
  const std::optional<morvelin::test_support::SoundFormat> mp3 =
      morvelin::test_support::Mp3Format();
  if (!mp3) return std::nullopt;
  return morvelin::test_support::WriteSound(*mp3, frames, [](std::int64_t i, int) {
    return morvelin::test_support::Sine(0.6, 350, 44100, i);
  });
}

// What each damaged input says: one line naming it, the reason true to it.
struct DamagedCase {
  const char* name;
  std::function<std::optional<std::vector<std::uint8_t>>()> input;  // nothing: skip
  std::vector<std::pair<std::string, std::string>> environment;
  const char* standard_error;
  friend void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }
};

class DamagedSound : public SoundConverterTest,
                     public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedSound, SaysWhyInOneTrueLine) {
  const DamagedCase& c = GetParam();
  const std::optional<std::vector<std::uint8_t>> input = c.input();
  if (!input) GTEST_SKIP() << "this libsndfile cannot write the input";
  Write("damaged.snd", *input);
  const ProcessOutcome outcome =
      Run({.arguments = {"--decode", "damaged.snd"}, .environment = c.environment});
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.standard_output.size(), 0U);
  EXPECT_EQ(outcome.standard_error, c.standard_error);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DamagedSound,
    ::testing::Values(
        // libsndfile's own text would say the file does not exist.
        DamagedCase{"Mp3OfItsFirstFrameHeaderOnly",
                    []() -> std::optional<std::vector<std::uint8_t>> {
                      auto mp3 = Mp3Sound(44100);
                      if (mp3) mp3->resize(52);
                      return mp3;
                    },
                    {},
                    "morvelin-convert: damaged.snd: not a sound file it can read (it ends before "
                    "its first sound: cut short or damaged)\n"},
        // Its length is unknown, not 2^63 - 1 frames; libsndfile decodes
        // nothing of it.
        DamagedCase{"OggCutShort",
                    []() -> std::optional<std::vector<std::uint8_t>> {
                      std::vector<std::uint8_t> ogg = morvelin::test_support::WriteSound(
                          {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 1}, 88200,
                          [](std::int64_t i, int) {
                            return morvelin::test_support::Sine(0.6, 350, 44100, i);
                          });
                      ogg.resize(ogg.size() * 7 / 10);
                      return ogg;
                    },
                    {},
                    "morvelin-convert: damaged.snd: no sound could be decoded from it: it is cut "
                    "short or damaged\n"},
        // Nothing is wrong with the sound: its document, more than is held
        // in memory, has nowhere to wait.
        DamagedCase{"DocumentWithoutItsTemporaryFolder",
                    []() -> std::optional<std::vector<std::uint8_t>> {
                      return morvelin::test_support::WriteSound(
                          {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1}, 300000,
                          [](std::int64_t i, int) {
                            return morvelin::test_support::Sine(0.6, 350, 44100, i);
                          });
                    },
                    {{"TMPDIR", "/nonexistent/morvelin"}, {"LC_ALL", "C"}},
                    "morvelin-convert: standard output: cannot hold the document in a temporary "
                    "file in $TMPDIR (/nonexistent/morvelin): No such file or directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// libmpg123 prints notes of its own on a damaged MP3; only the converter's
// lines may reach standard error.
TEST_F(SoundConverterTest, DamagedMp3LeavesNoLibraryNotes) {
  std::optional<std::vector<std::uint8_t>> mp3 = Mp3Sound(116900);
  if (!mp3) GTEST_SKIP() << "this libsndfile cannot write MP3";
  for (std::size_t i = 3000; i + 40 < mp3->size(); i += 997) {
    for (std::size_t j = i; j < i + 40; ++j) (*mp3)[j] = static_cast<std::uint8_t>(j * 131 + 7);
  }
  Write("damaged.mp3", *mp3);
  const ProcessOutcome outcome = Run({.arguments = {"--decode", "--points", "100", "damaged.mp3"},
                                      .environment = {{"LC_ALL", "C"}}});
  std::istringstream lines(outcome.standard_error);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.starts_with("morvelin-convert: damaged.mp3: ")) << line;
  }
}

// libsndfile takes an MP3's length from the tag in its first frame; an MP3
// cut short still carries the whole length there. What it decodes is fitted,
// to its real end.
TEST_F(SoundConverterTest, Mp3IsFittedToTheFramesItReallyHas) {
  std::optional<std::vector<std::uint8_t>> mp3 = Mp3Sound(116900);
  if (!mp3) GTEST_SKIP() << "this libsndfile cannot write MP3";
  mp3->resize(mp3->size() * 3 / 4);
  const std::vector<double> decoded = morvelin::test_support::DecodeSound(*mp3);
  ASSERT_GT(decoded.size(), 116900U * 7 / 10);
  ASSERT_LT(decoded.size(), 116900U * 8 / 10);
  Write("cut.mp3", *mp3);

  const Document every_frame = Convert({"--decode", "cut.mp3"});
  EXPECT_EQ(every_frame.values.size(), decoded.size());
  // The decoder's frames, as written: the shortest text of the float.
  for (std::size_t i = 0; i < std::min(every_frame.values.size(), decoded.size()); i += 997) {
    EXPECT_EQ(every_frame.values[i], static_cast<float>((decoded[i] + 1) / 2)) << "frame " << i;
  }
  // A 0.6 sine all through, after the encoder's delay: its RMS, up to the
  // end the tag does not know.
  const Document level = Convert({"--decode", "--follow", "rms", "--points", "64", "cut.mp3"});
  ASSERT_EQ(level.values.size(), 64U);
  for (std::size_t i = 4; i < 60; ++i) {
    EXPECT_NEAR(level.values[i], 0.6 / std::numbers::sqrt2, 0.02) << "point " << i;
  }
}

// A container whose header declares its data's length, cut within the
// data: libsndfile would take the frames there are for the whole sound.
struct CutContainerCase {
  const char* name;
  int format;
  int channels;
  int frame_bytes;
  std::int64_t kept_frames;
  const char* standard_error;
  friend void PrintTo(const CutContainerCase& c, std::ostream* os) { *os << c.name; }
};

class CutContainer : public SoundConverterTest,
                     public ::testing::WithParamInterface<CutContainerCase> {};

TEST_P(CutContainer, FailsWithTheFramesThereAreAndTheFramesDeclared) {
  const CutContainerCase& c = GetParam();
  // 2 s at 44.1 kHz.
  std::vector<std::uint8_t> sound = morvelin::test_support::WriteSound(
      {c.format, 44100, c.channels}, 88200,
      [](std::int64_t i, int) { return morvelin::test_support::Sine(0.8, 441, 44100, i); });
  sound.resize(sound.size() - static_cast<std::size_t>((88200 - c.kept_frames) * c.frame_bytes));
  Write("cut.snd", sound);
  for (const char* points : {"88200", "64"}) {
    const ProcessOutcome outcome = Run({.arguments = {"--decode", "--points", points, "cut.snd"}});
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.standard_output, "");
    EXPECT_EQ(outcome.standard_error, c.standard_error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Containers, CutContainer,
    ::testing::Values(CutContainerCase{"HalfOfAWav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 2, 44100,
                                       "morvelin-convert: cut.snd: the sound ended after 44100 "
                                       "of its 88200 frames\n"},
                      CutContainerCase{"AStereoAiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 2, 2, 1000,
                                       "morvelin-convert: cut.snd: the sound ended after 1000 of "
                                       "its 88200 frames\n"},
                      CutContainerCase{"AnAuAllButItsLastFrame", SF_FORMAT_AU | SF_FORMAT_PCM_16, 1,
                                       2, 88199,
                                       "morvelin-convert: cut.snd: the sound ended after 88199 "
                                       "of its 88200 frames\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// sox writing a WAV to a pipe cannot go back to its header, and leaves its
// length open there (0x7FFFF000): the sound is what comes, on standard
// input as from a file.
TEST_F(SoundConverterTest, WavThatSoxWroteToAPipeConverts) {
  // Through cat, for sox would fill in the length in a file.
  const ProcessOutcome made = test_support::RunProcess(
      "/bin/sh",
      {.arguments = {"-c", "\"$0\" -R -n -t wav -r 8000 -b 16 - synth 0.5 sine 440 | cat",
                     MORVELIN_SOX},
       .working_directory = work_},
      capture_);
  ASSERT_EQ(made.exit_status, 0) << made.standard_error;
  ASSERT_GT(made.standard_output.size(), 8000U);
  ASSERT_EQ(made.standard_output.substr(36, 8), std::string("data\x00\xF0\xFF\x7F", 8));
  WriteFile(work_ / "piped.wav", made.standard_output);
  EXPECT_EQ(Convert({"--decode", "piped.wav"}).values.size(), 4000U);
  const ProcessOutcome piped =
      Run({.arguments = {"--decode", "-"}, .standard_input = work_ / "piped.wav"});
  EXPECT_EQ(piped.exit_status, 0) << piped.standard_error;
  EXPECT_EQ(ReadDocument(piped.standard_output).values.size(), 4000U);
}

// A header claiming 2,147,483,647 Hz makes a window of 10 s 21 billion
// frames. A short sound holds only its own frames; a long one is refused
// before memory is taken for it (it took 8.4 GB for 2 GiB of sound).
TEST_F(SoundConverterTest, WindowIsBoundedWhateverRateTheHeaderClaims) {
  const auto claiming_huge_rate = [](std::int64_t frames) {
    std::vector<std::uint8_t> wav = morvelin::test_support::WriteSoundCodes(
        {SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1}, frames,
        [](std::int64_t i, int) { return static_cast<std::int32_t>((i % 50) << 24); });
    for (int i = 0; i < 4; ++i) wav[24 + i] = i < 3 ? 0xFF : 0x7F;  // 2147483647 Hz
    return wav;
  };
  Write("short.wav", claiming_huge_rate(1000));
  const Document level =
      Convert({"--decode", "--follow", "rms", "--window", "10000", "--points", "4", "short.wav"});
  EXPECT_EQ(level.values.size(), 4U);

  Write("long.wav", claiming_huge_rate(5'000'000));
  const ProcessOutcome outcome = Run({.arguments = {"--decode", "--follow", "peak", "--window",
                                                    "10000", "--points", "4", "long.wav"}});
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.standard_output, "");
  EXPECT_EQ(outcome.standard_error,
            "morvelin-convert: long.wav: the window is too long at this rate: 21474836470 frames "
            "at 2147483647 Hz, the limit is 4194304 frames\n");
  EXPECT_LT(outcome.peak_rss_kib, 30 * 1024);
}

// A 2.000 s loop with a hit at 0 and every half second after, encoded by
// sox (LAME, without a LAME tag). Decoded, it keeps its length within one
// MP3 frame and its hits where they were: LAME's delay of 1105 frames is
// left out, which put the first hit 25 ms late and stretched the loop 2 %.
TEST_F(SoundConverterTest, Mp3ThatSoxMadeKeepsItsLengthAndItsFirstHitAtZero) {
  Write("loop.wav", morvelin::test_support::WriteSound(
                        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1}, 88200,
                        [](std::int64_t i, int) { return i % 22050 < 8 ? 0.9 : 0.0; }));
  const ProcessOutcome made = test_support::RunProcess(
      MORVELIN_SOX,
      {.arguments = {"loop.wav", "-t", "mp3", "loop.mp3"}, .working_directory = work_}, capture_);
  ASSERT_EQ(made.exit_status, 0) << made.standard_error;
  const Document document = Convert({"--decode", "loop.mp3"});
  const auto frames = static_cast<std::int64_t>(document.values.size());
  EXPECT_GE(frames, 88200 - 1152);
  EXPECT_LE(frames, 88200 + 1152);
  // Each hit's loudest frame, within 8 frames of where it was made.
  for (std::int64_t hit = 0; hit < 4; ++hit) {
    const auto begin = document.values.begin() + hit * 22050;
    const auto loudest = std::max_element(begin, begin + 2000, [](float a, float b) {
      return std::abs(a - 0.5F) < std::abs(b - 0.5F);
    });
    EXPECT_LE(loudest - begin, 8) << "hit " << hit;
    EXPECT_GT(std::abs(*loudest - 0.5F), 0.2F) << "hit " << hit;
  }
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

struct FailureCase {
  const char* name;
  std::vector<std::string> arguments;
  int exit_status;
  const char* standard_error;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class FailingSoundRun : public SoundConverterTest,
                        public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailingSoundRun, SaysWhyInOneLineAndChangesNoFile) {
  const std::map<std::string, std::string> before = Snapshot(work_);
  const ProcessOutcome outcome = Run({.arguments = GetParam().arguments});
  EXPECT_EQ(outcome.exit_status, GetParam().exit_status);
  EXPECT_EQ(outcome.standard_error, GetParam().standard_error);
  EXPECT_EQ(outcome.standard_output, "");
  EXPECT_EQ(Snapshot(work_), before);
}

#define USAGE "Usage: morvelin-convert [OPTIONS] INPUT\n"

INSTANTIATE_TEST_SUITE_P(
    Errors, FailingSoundRun,
    ::testing::Values(
        FailureCase{"NotASound",
                    {"--decode", "text.txt"},
                    1,
                    "morvelin-convert: text.txt: not a sound file it can read (Format not "
                    "recognised)\n"},
        FailureCase{"NotASoundLeavesTheOutputAlone",
                    {"--decode", "-o", "existing.xml", "text.txt"},
                    1,
                    "morvelin-convert: text.txt: not a sound file it can read (Format not "
                    "recognised)\n"},
        FailureCase{"NotASoundWritesNoPattern",
                    {"--decode", "--tempo", "120", "--split", "4", "-o", "pad.xml", "text.txt"},
                    1,
                    "morvelin-convert: text.txt: not a sound file it can read (Format not "
                    "recognised)\n"},
        FailureCase{"NoSuchChannel",
                    {"--decode", "--channel", "3", "stereo.wav"},
                    1,
                    "morvelin-convert: stereo.wav: no channel 3: the sound has 2 channels\n"},
        FailureCase{"EmptyDecode",
                    {"--decode", "--lines", "1", "empty.wav"},
                    1,
                    "morvelin-convert: empty.wav: no sound in it: there is nothing to convert\n"},
        FailureCase{"EmptyFileToDecode",
                    {"--decode", "--lines", "1", "empty.raw"},
                    1,
                    "morvelin-convert: empty.raw: empty file: there is nothing to convert\n"},
        FailureCase{"EmptyBytesToFit",
                    {"--points", "4", "empty.raw"},
                    1,
                    "morvelin-convert: empty.raw: empty file: there is nothing to convert\n"},
        FailureCase{"NoLines",
                    {"--lines", "0", "slow-sine.wav"},
                    2,
                    "morvelin-convert: --lines: \"0\" is not a whole number from 1 to 512\n" USAGE},
        FailureCase{
            "MoreLinesThanAPattern",
            {"--lines", "513", "slow-sine.wav"},
            2,
            "morvelin-convert: --lines: \"513\" is not a whole number from 1 to 512\n" USAGE},
        FailureCase{"PointsNotANumber",
                    {"--points", "x", "slow-sine.wav"},
                    2,
                    "morvelin-convert: --points: \"x\" is not a whole number from 1 to "
                    "2147483647\n" USAGE},
        FailureCase{"NegativeTolerance",
                    {"--reduce", "-1", "slow-sine.wav"},
                    2,
                    "morvelin-convert: --reduce: \"-1\" is not a number between 0 and 1, both left "
                    "out\n" USAGE},
        FailureCase{"WindowBeyondItsLimit",
                    {"--decode", "--follow", "rms", "--window", "1e300", "slow-sine.wav"},
                    2,
                    "morvelin-convert: --window: \"1e300\" is not a number greater than 0 and at "
                    "most 10000\n" USAGE},
        FailureCase{"SplitWithoutTempo",
                    {"--split", "4", "-o", "pad.xml", "slow-sine.wav"},
                    2,
                    "morvelin-convert: --split requires --tempo\n" USAGE},
        FailureCase{"SplitWithoutOutput",
                    {"--decode", "--tempo", "120", "--split", "4", "slow-sine.wav"},
                    2,
                    "morvelin-convert: --split writes one file per pattern, not standard output: "
                    "give -o NAME.xml\n" USAGE}),
    [](const auto& info) { return std::string(info.param.name); });

// A run whose outputs cannot all be written changes none of them, and
// standard output gets nothing. `{work}` in an argument or in the message
// stands for the converter's working folder.
struct OutputFailureCase {
  const char* name;
  std::function<void(const fs::path& work)> prepare;
  std::vector<std::string> arguments;
  std::optional<rlim_t> file_size_limit;
  const char* standard_error;
  friend void PrintTo(const OutputFailureCase& c, std::ostream* os) { *os << c.name; }
};

class FailingOutputRun : public SoundConverterTest,
                         public ::testing::WithParamInterface<OutputFailureCase> {};

TEST_P(FailingOutputRun, ChangesNoOutputAndWritesNothingToStandardOutput) {
  const OutputFailureCase& c = GetParam();
  for (const char* name : {"pad-001.xml", "pad-001.svg", "seg-001.xml"}) {
    WriteFile(work_ / name, "an earlier part\n");
  }
  if (c.prepare) c.prepare(work_);
  const std::map<std::string, std::string> before = Snapshot(work_);
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) {
    arguments.push_back(test_support::ReplaceAll(argument, "{work}", work_.string()));
  }
  const ProcessOutcome outcome = Run({.arguments = arguments,
                                      .environment = {{"LC_ALL", "C"}},
                                      .file_size_limit = c.file_size_limit});
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.standard_error,
            test_support::ReplaceAll(c.standard_error, "{work}", work_.string()));
  EXPECT_EQ(outcome.standard_output, "");
  EXPECT_EQ(Snapshot(work_), before);
}

void MakeFolder(const fs::path& path) { fs::create_directory(path); }

INSTANTIATE_TEST_SUITE_P(
    Outputs, FailingOutputRun,
    ::testing::Values(
        // The picture would replace the document by another name for it.
        OutputFailureCase{"PreviewOfTheOutputWithADot",
                          [](const fs::path& work) {
                            WriteFile(work / "existing.svg", "the previous picture\n");
                          },
                          {"--decode", "--lines", "1", "-o", "existing.svg", "--preview",
                           "./existing.svg", "slow-sine.wav"},
                          std::nullopt,
                          "morvelin-convert: ./existing.svg: it is the same file as "
                          "\"existing.svg\", which this run writes too\n"},
        OutputFailureCase{"PreviewOfANewOutputByItsWholePath",
                          nullptr,
                          {"--decode", "--lines", "1", "-o", "new.bmp", "--preview",
                           "{work}/new.bmp", "slow-sine.wav"},
                          std::nullopt,
                          "morvelin-convert: {work}/new.bmp: it is the same file as \"new.bmp\", "
                          "which this run writes too\n"},
        OutputFailureCase{
            "PreviewThroughALinkToTheOutput",
            [](const fs::path& work) { fs::create_symlink("existing.xml", work / "link.svg"); },
            {"--decode", "--lines", "1", "-o", "existing.xml", "--preview", "link.svg",
             "slow-sine.wav"},
            std::nullopt,
            "morvelin-convert: link.svg: it is the same file as \"existing.xml\", "
            "which this run writes too\n"},
        OutputFailureCase{"SplitPicturesNamedAsTheParts",
                          nullptr,
                          {"--decode", "--tempo", "120", "--split", "4", "-o", "pad.svg",
                           "--preview", "pad", "slow-sine.wav"},
                          std::nullopt,
                          "morvelin-convert: pad-001.svg: it is the same file as \"pad-001.svg\", "
                          "which this run writes too\n"},
        OutputFailureCase{"SplitPartsNamedAsThePictures",
                          nullptr,
                          {"--decode", "--tempo", "120", "--split", "4", "-o", "seg.png",
                           "--preview", "./seg.png", "slow-sine.wav"},
                          std::nullopt,
                          "morvelin-convert: ./seg-001.png: it is the same file as "
                          "\"seg-001.png\", which this run writes too\n"},
        // The picture cannot be written: the document stays as it was.
        OutputFailureCase{"PictureInAMissingFolder",
                          nullptr,
                          {"--decode", "--lines", "1", "-o", "existing.xml", "--preview",
                           "missing/picture.svg", "slow-sine.wav"},
                          std::nullopt,
                          "morvelin-convert: missing/picture.svg: cannot create a file in folder "
                          "'missing': No such file or directory\n"},
        OutputFailureCase{"PictureOntoAFolder",
                          [](const fs::path& work) { MakeFolder(work / "pictures"); },
                          {"--decode", "--lines", "1", "-o", "existing.xml", "--preview",
                           "pictures", "slow-sine.wav"},
                          std::nullopt,
                          "morvelin-convert: pictures: Is a directory\n"},
        OutputFailureCase{"PictureBeyondTheFileSizeLimit",
                          nullptr,
                          {"--decode", "--lines", "1", "--per-line", "1", "-o", "existing.xml",
                           "--preview", "picture.svg", "slow-sine.wav"},
                          512,
                          "morvelin-convert: picture.svg: File too large\n"},
        OutputFailureCase{
            "PictureFailsWithTheDocumentOnStandardOutput",
            nullptr,
            {"--decode", "--lines", "1", "--preview", "missing/picture.svg", "slow-sine.wav"},
            std::nullopt,
            "morvelin-convert: missing/picture.svg: cannot create a file in folder "
            "'missing': No such file or directory\n"},
        OutputFailureCase{"PictureFailsWithTheBytesOnStandardOutput",
                          nullptr,
                          {"--preview", "missing/picture.svg", "bytes.raw"},
                          std::nullopt,
                          "morvelin-convert: missing/picture.svg: cannot create a file in folder "
                          "'missing': No such file or directory\n"},
        // The second part's picture fails: the first part written stays
        // unplaced, so the earlier run's part 1 is still there.
        OutputFailureCase{"SecondPictureOfASplit",
                          [](const fs::path& work) { MakeFolder(work / "pad-002.svg"); },
                          {"--decode", "--tempo", "120", "--split", "4", "-o", "pad.xml",
                           "--preview", "pad.svg", "slow-sine.wav"},
                          std::nullopt,
                          "morvelin-convert: pad-002.svg: Is a directory\n"},
        // A split's parts need a file's name to be numbered.
        OutputFailureCase{
            "SplitIntoTheFolderItself",
            nullptr,
            {"--decode", "--tempo", "120", "--split", "4", "-o", ".", "slow-sine.wav"},
            std::nullopt,
            "morvelin-convert: .: Is a directory\n"},
        OutputFailureCase{
            "SplitIntoTheFolderAbove",
            nullptr,
            {"--decode", "--tempo", "120", "--split", "4", "-o", "..", "slow-sine.wav"},
            std::nullopt,
            "morvelin-convert: ..: Is a directory\n"},
        OutputFailureCase{
            "SplitIntoANameEndingInASlash",
            nullptr,
            {"--decode", "--tempo", "120", "--split", "4", "-o", "sub/", "slow-sine.wav"},
            std::nullopt,
            "morvelin-convert: sub/: Is a directory\n"},
        OutputFailureCase{
            "SplitIntoAFolderByItsWholePath",
            nullptr,
            {"--decode", "--tempo", "120", "--split", "4", "-o", "{work}/", "slow-sine.wav"},
            std::nullopt,
            "morvelin-convert: {work}/: Is a directory\n"},
        OutputFailureCase{
            "SplitIntoAnExistingFolder",
            [](const fs::path& work) { MakeFolder(work / "songs"); },
            {"--decode", "--tempo", "120", "--split", "4", "-o", "songs", "slow-sine.wav"},
            std::nullopt,
            "morvelin-convert: songs: Is a directory\n"},
        OutputFailureCase{"SplitPicturesIntoAFolder",
                          nullptr,
                          {"--decode", "--tempo", "120", "--split", "4", "-o", "pad.xml",
                           "--preview", "pictures/", "slow-sine.wav"},
                          std::nullopt,
                          "morvelin-convert: pictures/: Is a directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Started without one of its standard descriptors, the converter still
// reads its input and writes its document whole.
class ClosedDescriptor : public SoundConverterTest, public ::testing::WithParamInterface<int> {};

TEST_P(ClosedDescriptor, LeavesTheConversionAsItWouldBe) {
  const ProcessOutcome outcome =
      Run({.arguments = {"--decode", "--summary", "--lines", "1", "-o", "out.xml", "slow-sine.wav"},
           .closed_descriptor = GetParam()});
  EXPECT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  const Document document = ReadDocument(ReadWholeFile(work_ / "out.xml"));
  EXPECT_EQ(document.error, "");
  EXPECT_EQ(document.values.size(), 256U);
  EXPECT_EQ(Snapshot(work_).count("slow-sine.wav"), 1U);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedDescriptor, ::testing::Values(0, 1, 2));

// An earlier part that cannot be removed once this run's parts are in place
// is named in a warning; the run has done its work.
TEST_F(SoundConverterTest, EarlierPartThatCannotBeRemovedIsAWarning) {
  for (const char* name : {"pad-005.xml", "pad-006.xml", "pad-007.xml"}) {
    WriteFile(work_ / name, "earlier\n");
  }
  std::string sanitizer = "verify_asan_link_order=0";
  if (const char* options = std::getenv("ASAN_OPTIONS")) sanitizer += std::string(":") + options;
  const ProcessOutcome outcome = Run({.arguments = {"--decode", "--tempo", "120", "--split", "4",
                                                    "-o", "pad.xml", "slow-sine.wav"},
                                      .environment = {{"LD_PRELOAD", MORVELIN_REFUSED_REMOVAL},
                                                      {"MORVELIN_REFUSED_REMOVAL", "pad-006.xml"},
                                                      {"ASAN_OPTIONS", sanitizer},
                                                      {"LC_ALL", "C"}}});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.standard_error,
            "morvelin-convert: pad-006.xml: warning: cannot remove this file of an earlier run: "
            "Permission denied\n");
  const std::map<std::string, std::string> after = Snapshot(work_);
  EXPECT_EQ(after.count("pad-005.xml"), 0U);
  EXPECT_EQ(after.count("pad-006.xml"), 1U);
  EXPECT_EQ(after.count("pad-007.xml"), 0U);
  for (const char* made : {"pad-001.xml", "pad-002.xml", "pad-003.xml", "pad-004.xml"}) {
    EXPECT_EQ(ReadDocument(ReadWholeFile(work_ / made)).length, 1023) << made;
  }
}

}  // namespace
}  // namespace morvelin::cli
