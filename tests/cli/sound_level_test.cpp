#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "cli/sound_converter_fixture.h"
#include "support/sound_fixtures.h"

// The level a sound gives: its range, the follower, the band, the gate,
// decibels, normalizing and the follower's window.
namespace morvelin::cli {
namespace {

using test_support::ProcessOutcome;
using test_support::Sine;
using test_support::WriteFile;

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

struct FloorRunCase {
  const char* name;
  std::vector<std::string> options;  // besides --decode --follow peak --points 8000
  std::array<double, 4> expected;    // in each stretch
  friend void PrintTo(const FloorRunCase& c, std::ostream* os) { *os << c.name; }
};

class FloorRun : public SoundConverterTest, public ::testing::WithParamInterface<FloorRunCase> {};

// A point a frame, so nothing is fitted: within each stretch, away from the
// follower's half window (40 frames) about its edges, every point is the
// level where the gate is open and the floor where it is closed.
TEST_P(FloorRun, PassesTheLevelWhileOpenAndTheFloorWhileClosed) {
  const FloorRunCase& c = GetParam();
  Write("stretches.wav", Stretches());
  std::vector<std::string> arguments = {"--decode", "--follow", "peak", "--points", "8000"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  arguments.push_back("stretches.wav");
  const Document document = Convert(arguments);
  ASSERT_EQ(document.values.size(), 8000U);
  for (std::size_t i = 0; i < 8000; ++i) {
    const std::size_t into = i % 2000;
    if (into < 40 || into >= 1960) continue;
    ASSERT_NEAR(document.values[i], c.expected[i / 2000], 1e-6) << "point " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Floors, FloorRun,
    ::testing::Values(
        // Closed at 0.2, opened by 0.7, kept open by 0.4 (above 0.3), closed
        // by 0.1.
        FloorRunCase{
            "Hysteresis", {"--gate", "0.5:0.3", "--gate-floor", "0.05"}, {0.05, 0.7, 0.4, 0.05}},
        // One threshold: 0.4 closes it.
        FloorRunCase{"OneLevel", {"--gate", "0.5", "--gate-floor", "0"}, {0, 0.7, 0, 0}},
        // The gate judges and passes the normalized level: 0.2 / 0.7 = 0.286
        // opens it (0.2 itself would not), 0.1 / 0.7 = 0.143 closes it.
        FloorRunCase{"Normalized",
                     {"--normalize", "--gate", "0.25:0.2", "--gate-floor", "0.1"},
                     {0.2 / 0.7, 1, 0.4 / 0.7, 0.1}}),
    [](const auto& info) { return std::string(info.param.name); });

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

struct QuietNormalizeCase {
  const char* name;
  std::vector<std::string> options;
  friend void PrintTo(const QuietNormalizeCase& c, std::ostream* os) { *os << c.name; }
};

class QuietNormalize : public SoundConverterTest,
                       public ::testing::WithParamInterface<QuietNormalizeCase> {};

// A pseudo-random -1, 0 or 1 for each frame, the same on every run.
std::int32_t DitherCode(std::int64_t frame) {
  const auto mixed = static_cast<std::uint32_t>(frame) * 2654435761U;
  return static_cast<std::int32_t>((mixed >> 16) % 3) - 1;
}

// One second of dithered silence (±1 step of 16 bits, -90 dBFS) is noise
// that --normalize would raise to full scale: it is left as it is, with a
// note. A quiet sound at -50 dBFS is still normalized.
TEST_P(QuietNormalize, LeavesNoiseBelowMinus60dBFSButRaisesAQuietSound) {
  const QuietNormalizeCase& c = GetParam();
  Write("dither.wav", test_support::WriteSoundCodes(
                          {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1}, 8000,
                          [](std::int64_t i, int) { return DitherCode(i) * (1 << 16); }));
  // 10^(-50/20) of full scale.
  Write("quiet.wav", test_support::WriteSound({SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1}, 8000,
                                              [](std::int64_t i, int) {
                                                return Sine(0.0031622776601683794, 2, 8000, i);
                                              }));
  const auto run = [&c](const std::string& input, bool normalize) {
    std::vector<std::string> arguments = {"--decode", "--points", "50"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    if (normalize) arguments.push_back("--normalize");
    arguments.push_back(input);
    return arguments;
  };
  const ProcessOutcome dither = Run({.arguments = run("dither.wav", true)});
  EXPECT_EQ(dither.exit_status, 0);
  EXPECT_EQ(dither.standard_error,
            "morvelin-convert: dither.wav: note: --normalize found nothing louder than -60 dBFS "
            "and left it as it is\n");
  const Document left = ReadDocument(dither.standard_output);
  ASSERT_EQ(left.error, "");
  EXPECT_EQ(left.texts, Convert(run("dither.wav", false)).texts);

  const Document raised = Convert(run("quiet.wav", true));
  ASSERT_EQ(raised.values.size(), 50U);
  const auto [lowest, highest] = std::ranges::minmax(raised.values);
  EXPECT_TRUE(lowest == 0 || highest == 1) << lowest << " " << highest;
}

INSTANTIATE_TEST_SUITE_P(Sounds, QuietNormalize,
                         ::testing::Values(QuietNormalizeCase{"Waveform", {}},
                                           QuietNormalizeCase{"FollowedPeak", {"--follow", "peak"}},
                                           QuietNormalizeCase{"FollowedRms", {"--follow", "rms"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NoteDocumentCase {
  const char* name;
  std::vector<std::string> note;          // options with a note value
  std::vector<std::string> milliseconds;  // the same times in ms, worked out by hand
  friend void PrintTo(const NoteDocumentCase& c, std::ostream* os) { *os << c.name; }
};

class NoteDocument : public SoundConverterTest,
                     public ::testing::WithParamInterface<NoteDocumentCase> {};

// A time given as a note value makes the very document its milliseconds make.
TEST_P(NoteDocument, IsTheDocumentOfTheSameTimeInMilliseconds) {
  const NoteDocumentCase& c = GetParam();
  Write("bursts.wav", BurstTrain());
  const auto run = [this](const std::vector<std::string>& times) {
    std::vector<std::string> arguments = {"--decode", "--follow", "peak", "--tempo", "120"};
    arguments.insert(arguments.end(), times.begin(), times.end());
    arguments.push_back("bursts.wav");
    const ProcessOutcome outcome = Run({.arguments = arguments});
    EXPECT_EQ(outcome.exit_status, 0) << outcome.standard_error;
    return outcome.standard_output;
  };
  const std::string by_note = run(c.note);
  EXPECT_EQ(ReadDocument(by_note).error, "");
  EXPECT_EQ(by_note, run(c.milliseconds));
}

INSTANTIATE_TEST_SUITE_P(
    Times, NoteDocument,
    ::testing::Values(NoteDocumentCase{"Release", {"--release", "1/8"}, {"--release", "250"}},
                      NoteDocumentCase{"WindowAndAttack",
                                       {"--window", "1/64", "--attack", "1/32."},
                                       {"--window", "31.25", "--attack", "93.75"}},
                      NoteDocumentCase{"HoldInLines", {"--hold", "1l"}, {"--hold", "125"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A sine of amplitude 0.7 on the left channel, and on the right its opposite
// (-L), nothing, or the same: 500 Hz at 44.1 kHz, so that the follower's
// window of 10 ms holds five whole periods.
constexpr double kLinkedAmplitude = 0.7;

std::vector<std::uint8_t> LinkedSine(int channels, double right) {
  return test_support::WriteSound({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, channels}, 44100,
                                  [right](std::int64_t i, int channel) {
                                    return (channel == 0 ? 1 : right) *
                                           Sine(kLinkedAmplitude, 500, 44100, i);
                                  });
}

struct LinkCase {
  const char* name;
  const char* sound;
  std::vector<std::string> options;
  double level;  // of every point away from the ends
  double tolerance;
  friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
};

class LinkedRun : public SoundConverterTest, public ::testing::WithParamInterface<LinkCase> {};

// A peak follows the channels' largest magnitude and an RMS their power,
// so that channels in opposite phase do not cancel; the mean is there for
// those who want it, and one channel stays one channel.
TEST_P(LinkedRun, FollowsTheChannelsLevelAsLinked) {
  const LinkCase& c = GetParam();
  Write("opposite.wav", LinkedSine(2, -1));
  Write("left.wav", LinkedSine(2, 0));
  std::vector<std::string> arguments = {"--decode", "--points", "20"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  arguments.emplace_back(c.sound);
  const Document document = Convert(arguments);
  ASSERT_EQ(document.values.size(), 20U);
  for (std::size_t i = 2; i < 18; ++i) {
    EXPECT_NEAR(document.values[i], c.level, c.tolerance) << "point " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkedRun,
    ::testing::Values(
        LinkCase{"OppositePeak", "opposite.wav", {"--follow", "peak"}, kLinkedAmplitude, 0.01},
        LinkCase{"OppositeRms",
                 "opposite.wav",
                 {"--follow", "rms"},
                 kLinkedAmplitude / std::numbers::sqrt2,
                 0.01},
        LinkCase{"OppositeRmsByLargest",
                 "opposite.wav",
                 {"--follow", "rms", "--link", "max"},
                 kLinkedAmplitude / std::numbers::sqrt2,
                 0.01},
        // Filtered to a band, each channel apart, then linked; from a start.
        LinkCase{"OppositeBandedRms",
                 "opposite.wav",
                 {"--follow", "rms", "--band", "100:1000", "--start", "0.1"},
                 kLinkedAmplitude / std::numbers::sqrt2,
                 0.01},
        LinkCase{"OppositeBandedMeanCancels",
                 "opposite.wav",
                 {"--follow", "peak", "--band", "100:1000", "--link", "mean"},
                 0,
                 1e-4},
        LinkCase{
            "OppositeMeanCancels", "opposite.wav", {"--follow", "peak", "--link", "mean"}, 0, 1e-4},
        LinkCase{"OppositeOneChannel",
                 "opposite.wav",
                 {"--follow", "peak", "--channel", "2"},
                 kLinkedAmplitude,
                 0.01},
        // With one channel silent: the largest is the other's, the power
        // half its square, the mean half the wave.
        LinkCase{"OneSidedPeak", "left.wav", {"--follow", "peak"}, kLinkedAmplitude, 0.01},
        LinkCase{"OneSidedPower",
                 "left.wav",
                 {"--follow", "rms"},
                 kLinkedAmplitude / std::numbers::sqrt2 / std::numbers::sqrt2,
                 0.01},
        LinkCase{"OneSidedMean",
                 "left.wav",
                 {"--follow", "peak", "--link", "mean"},
                 kLinkedAmplitude / 2,
                 0.01}),
    [](const auto& info) { return std::string(info.param.name); });

// Linked by either, the pair R = -L has the mono sine's level at every
// point: its channels have the mono sample's magnitude.
TEST_F(SoundConverterTest, OppositeChannelsFollowAsTheMonoSine) {
  Write("opposite.wav", LinkedSine(2, -1));
  Write("mono.wav", LinkedSine(1, 0));
  for (const char* follow : {"peak", "rms"}) {
    for (const char* link : {"max", "power"}) {
      const std::vector<std::string> options = {"--decode", "--follow", follow, "--link",
                                                link,       "--lines",  "2"};
      std::vector<std::string> stereo = options;
      stereo.emplace_back("opposite.wav");
      std::vector<std::string> mono = options;
      mono.emplace_back("mono.wav");
      const Document linked = Convert(stereo);
      const Document single = Convert(mono);
      ASSERT_EQ(linked.values.size(), single.values.size());
      for (std::size_t i = 0; i < single.values.size(); ++i) {
        ASSERT_NEAR(linked.values[i], single.values[i], 1e-6)
            << follow << " " << link << " point " << i;
      }
    }
  }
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

}  // namespace
}  // namespace morvelin::cli
