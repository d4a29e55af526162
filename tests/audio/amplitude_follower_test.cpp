#include "audio/amplitude_follower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "audio/byte_values.h"
#include "audio/smoother.h"
#include "envelope/byte_source.h"
#include "envelope/conversion_error.h"
#include "support/sound_fixtures.h"

namespace morvelin::audio {
namespace {

using test_support::ReadAll;
using test_support::VectorValues;

std::vector<double> Followed(std::vector<double> waveform, double rate, audio::Follow follow,
                             double window_seconds) {
  VectorValues values(std::move(waveform), rate);
  AmplitudeFollower follower(values, follow, window_seconds);
  EXPECT_EQ(follower.silence(), 0);
  std::vector<double> amplitudes = ReadAll(follower);
  EXPECT_EQ(static_cast<std::int64_t>(amplitudes.size()), follower.size());
  return amplitudes;
}

// The definition, frame by frame: the window of W frames holds (W - 1) / 2
// frames before the centre (rounded down) and the rest after it, cut at the
// ends of the sound.
std::vector<double> ByDefinition(const std::vector<double>& waveform, int window,
                                 audio::Follow follow) {
  const int n = static_cast<int>(waveform.size());
  std::vector<double> amplitudes;
  for (int i = 0; i < n; ++i) {
    const int first = std::max(0, i - (window - 1) / 2);
    const int last = std::min(n - 1, i - (window - 1) / 2 + window - 1);
    double peak = 0;
    double squares = 0;
    for (int j = first; j <= last; ++j) {
      const double s = 2 * waveform[j] - 1;
      peak = std::max(peak, std::abs(s));
      squares += s * s;
    }
    amplitudes.push_back(follow == audio::Follow::kPeak ? peak
                                                        : std::sqrt(squares / (last - first + 1)));
  }
  return amplitudes;
}

struct WindowCase {
  audio::Follow follow;
  int window;
  friend void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << (c.follow == audio::Follow::kPeak ? "peak" : "rms") << " over " << c.window;
  }
};

class FollowerWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(FollowerWindow, GivesTheWindowsAmplitudeForEveryFrame) {
  std::mt19937 random(GetParam().window);
  std::uniform_real_distribution<double> value(0, 1);
  std::vector<double> waveform(3000);
  for (double& v : waveform) v = value(random);
  const std::vector<double> followed =
      Followed(waveform, 1000, GetParam().follow, GetParam().window / 1000.0);
  const std::vector<double> expected = ByDefinition(waveform, GetParam().window, GetParam().follow);
  ASSERT_EQ(followed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_NEAR(followed[i], expected[i], 1e-12) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FollowerWindow,
    ::testing::Values(WindowCase{audio::Follow::kPeak, 1}, WindowCase{audio::Follow::kPeak, 2},
                      WindowCase{audio::Follow::kPeak, 7}, WindowCase{audio::Follow::kPeak, 5000},
                      WindowCase{audio::Follow::kRms, 1}, WindowCase{audio::Follow::kRms, 2},
                      WindowCase{audio::Follow::kRms, 7}, WindowCase{audio::Follow::kRms, 5000}));

struct LongWindowCase {
  audio::Follow follow;
  double seconds;
  friend void PrintTo(const LongWindowCase& c, std::ostream* os) {
    *os << (c.follow == audio::Follow::kPeak ? "peak" : "rms") << " over " << c.seconds << " s";
  }
};

class FollowerLongWindow : public ::testing::TestWithParam<LongWindowCase> {};

// From 2n - 1 frames on, every frame's window holds the whole sound of n
// frames: each frame gets the whole sound's amplitude, and the window takes
// no more room than the sound, however long it is asked to be.
TEST_P(FollowerLongWindow, GivesTheWholeSoundsAmplitudeEverywhere) {
  constexpr int kFrames = 3000;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(0.2, 0.7);
  std::vector<double> waveform(kFrames);
  for (double& v : waveform) v = value(random);
  double peak = 0;
  double squares = 0;
  for (const double v : waveform) {
    peak = std::max(peak, std::abs(2 * v - 1));
    squares += (2 * v - 1) * (2 * v - 1);
  }
  const double expected =
      GetParam().follow == audio::Follow::kPeak ? peak : std::sqrt(squares / kFrames);

  VectorValues values(waveform, 1000);
  AmplitudeFollower follower(values, GetParam().follow, GetParam().seconds);
  EXPECT_LE(follower.window_frames(), 2 * kFrames - 1);
  const std::vector<double> followed = ReadAll(follower);
  ASSERT_EQ(followed.size(), waveform.size());
  for (std::size_t i = 0; i < followed.size(); ++i) {
    ASSERT_NEAR(followed[i], expected, 1e-12) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, FollowerLongWindow,
                         ::testing::Values(LongWindowCase{audio::Follow::kPeak, 5.999},
                                           LongWindowCase{audio::Follow::kRms, 5.999},
                                           LongWindowCase{audio::Follow::kPeak, 6},
                                           LongWindowCase{audio::Follow::kRms, 6},
                                           LongWindowCase{audio::Follow::kPeak, 1e7},
                                           LongWindowCase{audio::Follow::kRms, 1e7},
                                           LongWindowCase{audio::Follow::kPeak, 1e300},
                                           LongWindowCase{audio::Follow::kRms, 1e300}));

struct RateCase {
  const char* name;
  audio::Follow follow;
  bool bytes;  // undecoded bytes at the rate, or a waveform
  friend void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }
};

class FollowerAtAHugeRate : public ::testing::TestWithParam<RateCase> {};

// A header may claim 2,147,483,647 Hz, --rate any rate: a window of 10 s
// would then hold billions of frames of a long sound. It is refused before
// anything is held, naming the input; one frame fewer than the limit is
// taken.
TEST_P(FollowerAtAHugeRate, RefusesAWindowHoldingMoreThanTheLimit) {
  const RateCase& c = GetParam();
  constexpr std::int64_t kMost = AmplitudeFollower::kMostWindowFrames;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kMost) + 1, 0x80);
  envelope::MemoryByteSource source(bytes, "long.raw");
  constexpr double kHugeRate = 2147483647;
  ByteValues from_bytes(source, kHugeRate);
  VectorValues waveform(std::vector<double>(bytes.size(), 0.5), kHugeRate);
  ValueStream& values = c.bytes ? static_cast<ValueStream&>(from_bytes) : waveform;
  try {
    AmplitudeFollower follower(values, c.follow, 10, {}, "long.raw");
    ADD_FAILURE() << "no error";
  } catch (const envelope::ConversionError& error) {
    EXPECT_EQ(error.file(), "long.raw");
    EXPECT_EQ(error.reason(),
              "the window is too long at this rate: 21474836470 frames at 2147483647 Hz, the "
              "limit is 4194304 frames");
  }
  // The window within the limit, and the sound just as long.
  VectorValues shorter(std::vector<double>(static_cast<std::size_t>(kMost), 0.5), kHugeRate);
  AmplitudeFollower follower(shorter, c.follow, 10);
  EXPECT_EQ(follower.window_frames(), 2 * kMost - 1);
  std::vector<double> first(10);
  EXPECT_EQ(follower.Read(first), first.size());
  EXPECT_EQ(first, std::vector<double>(10, 0.0));
}

INSTANTIATE_TEST_SUITE_P(Inputs, FollowerAtAHugeRate,
                         ::testing::Values(RateCase{"PeakOfBytes", audio::Follow::kPeak, true},
                                           RateCase{"RmsOfBytes", audio::Follow::kRms, true},
                                           RateCase{"PeakOfAWaveform", audio::Follow::kPeak, false},
                                           RateCase{"RmsOfAWaveform", audio::Follow::kRms, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SmoothedFollowCase {
  audio::Follow follow;
  double window_seconds;
  std::size_t read;  // the values asked for at a time
  friend void PrintTo(const SmoothedFollowCase& c, std::ostream* os) {
    *os << (c.follow == audio::Follow::kPeak ? "peak" : "rms") << " over " << c.window_seconds
        << " s, reads of " << c.read;
  }
};

class FollowerSmoothing : public ::testing::TestWithParam<SmoothedFollowCase> {};

// The follower smooths inside its own loops, in its middle stretch and at the
// ends alike: exactly what smoothing its plain levels one by one gives, for
// any size of read and however the waveform comes in blocks.
TEST_P(FollowerSmoothing, SmoothsItsLevelsInFrameOrder) {
  const SmoothedFollowCase& c = GetParam();
  constexpr double kRate = 1000;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-1, 1);
  std::vector<double> waveform(9000);
  for (std::size_t i = 0; i < waveform.size(); ++i) {
    // Bursts of noise, 0.3 s loud and 0.3 s quiet: attack, hold and release.
    const double loudness = (i / 300) % 2 == 0 ? 0.9 : 0.05;
    waveform[i] = 0.5 + loudness * noise(random) / 2;
  }
  const Smoothing smoothing{
      .attack_seconds = 0.005, .release_seconds = 0.040, .hold_seconds = 0.010};

  VectorValues plain_values(waveform, kRate);
  AmplitudeFollower plain(plain_values, c.follow, c.window_seconds);
  Smoother smoother(smoothing, kRate);
  std::vector<double> expected;
  for (const double level : ReadAll(plain)) expected.push_back(smoother.Next(level));

  VectorValues values(waveform, kRate);
  AmplitudeFollower follower(values, c.follow, c.window_seconds, smoothing);
  const std::vector<double> smoothed = ReadAll(follower, c.read);
  ASSERT_EQ(smoothed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(smoothed[i], expected[i]) << "frame " << i;
  }
  // Smoothing that did nothing would pass the comparison as well.
  VectorValues again(waveform, kRate);
  AmplitudeFollower unsmoothed(again, c.follow, c.window_seconds);
  EXPECT_NE(ReadAll(unsmoothed), smoothed);
}

INSTANTIATE_TEST_SUITE_P(ReadsAndWindows, FollowerSmoothing,
                         ::testing::Values(SmoothedFollowCase{audio::Follow::kRms, 0.021, 777},
                                           SmoothedFollowCase{audio::Follow::kRms, 0.021, 1},
                                           SmoothedFollowCase{audio::Follow::kRms, 0.001, 5000},
                                           SmoothedFollowCase{audio::Follow::kRms, 12.0, 777},
                                           SmoothedFollowCase{audio::Follow::kPeak, 0.021, 777},
                                           SmoothedFollowCase{audio::Follow::kPeak, 0.021, 1}));

struct DecibelFollowCase {
  audio::Follow follow;
  bool smoothed;
  std::size_t read;
  friend void PrintTo(const DecibelFollowCase& c, std::ostream* os) {
    *os << (c.follow == audio::Follow::kPeak ? "peak" : "rms") << (c.smoothed ? " smoothed" : "")
        << ", reads of " << c.read;
  }
};

class FollowerDecibels : public ::testing::TestWithParam<DecibelFollowCase> {};

// In its middle stretch (the root spared) and at the ends alike, smoothed or
// not, the follower in dB gives (20 log10(level) + 60) / 60 of its plain
// (smoothed) level, held to [0, 1].
TEST_P(FollowerDecibels, GivesItsLevelInDecibelsAboveTheFloor) {
  const DecibelFollowCase& c = GetParam();
  constexpr double kRate = 1000;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> noise(-1, 1);
  std::vector<double> waveform(9000);
  for (std::size_t i = 0; i < waveform.size(); ++i) {
    // Loud, quiet and silent stretches of 0.3 s each.
    const double loudness = std::array{0.9, 0.01, 0.0}[(i / 300) % 3];
    waveform[i] = 0.5 + loudness * noise(random) / 2;
  }
  const Smoothing smoothing =
      c.smoothed ? Smoothing{.attack_seconds = 0.005, .release_seconds = 0.040} : Smoothing{};

  VectorValues plain_values(waveform, kRate);
  AmplitudeFollower plain(plain_values, c.follow, 0.021, smoothing);
  std::vector<double> expected;
  for (const double level : ReadAll(plain)) {
    expected.push_back(std::clamp((20 * std::log10(level) + 60) / 60, 0.0, 1.0));
  }

  VectorValues values(waveform, kRate);
  AmplitudeFollower follower(values, c.follow, 0.021, smoothing, "in.wav", DecibelScale(-60));
  const std::vector<double> decibels = ReadAll(follower, c.read);
  ASSERT_EQ(decibels.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_NEAR(decibels[i], expected[i], 1e-6) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(ReadsAndSmoothing, FollowerDecibels,
                         ::testing::Values(DecibelFollowCase{audio::Follow::kRms, false, 777},
                                           DecibelFollowCase{audio::Follow::kRms, false, 1},
                                           DecibelFollowCase{audio::Follow::kRms, true, 777},
                                           DecibelFollowCase{audio::Follow::kPeak, false, 777},
                                           DecibelFollowCase{audio::Follow::kPeak, true, 1}));

// A 1 kHz tone at 44.1 kHz whose amplitude steps from 0.1 to 0.9 after half
// a second, followed over 10 ms (441 frames, exactly ten periods). Where the
// window lies in one half, the peak of the sampled sine is within
// A (1 - cos(pi f / rate)) of A, and the RMS over whole periods is A / sqrt 2.
TEST(AmplitudeFollower, FollowsATonesStepInAmplitude) {
  constexpr int kRate = 44100;
  constexpr int kStep = kRate / 2;
  std::vector<double> tone(kRate);
  for (int i = 0; i < kRate; ++i) {
    tone[i] = 0.5 + test_support::Sine(i < kStep ? 0.1 : 0.9, 1000, kRate, i) / 2;
  }
  const std::vector<double> peak = Followed(tone, kRate, audio::Follow::kPeak, 0.010);
  const std::vector<double> rms = Followed(tone, kRate, audio::Follow::kRms, 0.010);
  const double sampling = 1 - std::cos(std::numbers::pi * 1000 / kRate);
  for (int i = 220; i < kRate - 220; ++i) {
    if (std::abs(i - kStep) <= 220) continue;
    const double amplitude = i < kStep ? 0.1 : 0.9;
    ASSERT_NEAR(peak[i], amplitude, amplitude * sampling + 1e-12) << "frame " << i;
    ASSERT_NEAR(rms[i], amplitude / std::numbers::sqrt2, 1e-9) << "frame " << i;
  }
}

// Undecoded bytes are 8-bit unsigned samples, silent at 128: byte b is the
// sample (b - 128) / 128, so 0 is full scale and 128 nothing at all.
TEST(AmplitudeFollower, TakesTheSampleAroundTheWaveformsSilence) {
  VectorValues bytes({0 / 255.0, 128 / 255.0, 255 / 255.0, 64 / 255.0, 192 / 255.0}, 1000,
                     128 / 255.0);
  AmplitudeFollower follower(bytes, audio::Follow::kPeak, 0.001);
  EXPECT_EQ(ReadAll(follower), (std::vector<double>{1, 0, 127 / 128.0, 0.5, 0.5}));
}

// Taking the leaving frames' squares away from a running sum leaves rounding
// errors behind; silence after loud noise must still be 0, not 1e-9.
TEST(AmplitudeFollower, SilenceAfterLoudNoiseIsExactlyZero) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> value(0, 1);
  std::vector<double> waveform(300'000, 0.5);
  for (int i = 0; i < 200'000; ++i) waveform[i] = value(random);
  for (const audio::Follow follow : {audio::Follow::kPeak, audio::Follow::kRms}) {
    const std::vector<double> followed = Followed(waveform, 44100, follow, 0.010);
    for (std::size_t i = 200'000 + 441; i < followed.size(); ++i) {
      ASSERT_EQ(followed[i], 0.0) << "frame " << i;
    }
  }
}

}  // namespace
}  // namespace morvelin::audio
