#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/sound_converter_fixture.h"
#include "support/sound_fixtures.h"

// Sound files cut short or damaged, and runs refused: what is converted of
// them, and the one line that says why.
namespace morvelin::cli {
namespace {

using test_support::ProcessOutcome;
using test_support::Sine;
using test_support::Snapshot;

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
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

// sox's MP3 has no Xing or Info header: nothing states its length, and an
// MP3 cut short is fitted to the frames it really has, the whole sound's
// first frames (but for the last few, which the cut frame shared).
TEST_F(SoundConverterTest, Mp3ThatStatesNoLengthIsFittedToTheFramesItReallyHas) {
  Write("tone.wav", morvelin::test_support::WriteSound(
                        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1}, 116900,
                        [](std::int64_t i, int) { return Sine(0.6, 350, 44100, i); }));
  const ProcessOutcome made = test_support::RunProcess(
      MORVELIN_SOX, {.arguments = {"tone.wav", "whole.mp3"}, .working_directory = work_}, capture_);
  ASSERT_EQ(made.exit_status, 0) << made.standard_error;
  std::vector<std::uint8_t> mp3 = ReadBytes(work_ / "whole.mp3");
  ASSERT_EQ(std::string(mp3.begin(), mp3.end()).find("Xing"), std::string::npos);
  mp3.resize(mp3.size() * 3 / 4);
  Write("cut.mp3", mp3);

  const Document whole = Convert({"--decode", "whole.mp3"});
  const Document cut = Convert({"--decode", "cut.mp3"});
  ASSERT_GT(cut.values.size(), whole.values.size() * 7 / 10);
  ASSERT_LT(cut.values.size(), whole.values.size() * 8 / 10);
  for (std::size_t i = 0; i + std::size_t{2} * 1152 < cut.values.size(); ++i) {
    ASSERT_EQ(cut.texts[i], whole.texts[i]) << "frame " << i;
  }
}

// A sound file whose header states its length, cut short (or its stated
// length changed): each fails with the frames that decode and the frames
// stated. Made by sox where it writes the format.
struct CutFileCase {
  const char* name;
  // sox's arguments after tone.wav, writing whole.EXT; none: `write` makes it.
  std::vector<std::string> sox;
  std::function<std::optional<std::vector<std::uint8_t>>()> write;  // none: skipped
  std::function<void(std::vector<std::uint8_t>&)> damage;
  const char* standard_error;  // a regular expression
  friend void PrintTo(const CutFileCase& c, std::ostream* os) { *os << c.name; }
};

class CutFile : public SoundConverterTest, public ::testing::WithParamInterface<CutFileCase> {};

TEST_P(CutFile, FailsWithTheFramesThatDecodeAndTheFramesStated) {
  const CutFileCase& c = GetParam();
  std::vector<std::uint8_t> sound;
  if (c.sox.empty()) {
    const std::optional<std::vector<std::uint8_t>> written = c.write();
    if (!written) GTEST_SKIP() << "this libsndfile cannot write the input";
    sound = *written;
  } else {
    // 2 s of 441 Hz at 0.8, as 16-bit mono.
    Write("tone.wav", morvelin::test_support::WriteSound(
                          {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1}, 88200,
                          [](std::int64_t i, int) { return Sine(0.8, 441, 44100, i); }));
    std::vector<std::string> arguments = {"tone.wav"};
    arguments.insert(arguments.end(), c.sox.begin(), c.sox.end());
    const ProcessOutcome made = test_support::RunProcess(
        MORVELIN_SOX, {.arguments = arguments, .working_directory = work_}, capture_);
    ASSERT_EQ(made.exit_status, 0) << made.standard_error;
    sound = ReadBytes(work_ / c.sox.back());
  }
  c.damage(sound);
  Write("cut.snd", sound);
  for (const char* points : {"88200", "64"}) {
    const ProcessOutcome outcome = Run({.arguments = {"--decode", "--points", points, "cut.snd"}});
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.standard_output, "");
    EXPECT_TRUE(std::regex_match(outcome.standard_error, std::regex(c.standard_error)))
        << outcome.standard_error;
  }
}

// Drops the last `bytes` bytes.
std::function<void(std::vector<std::uint8_t>&)> Cut(std::size_t bytes) {
  return [bytes](std::vector<std::uint8_t>& sound) { sound.resize(sound.size() - bytes); };
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CutFile,
    ::testing::Values(
        // sox writes WAVE_FORMAT_EXTENSIBLE for 24 bits and for 2 channels.
        CutFileCase{"HalfOfAnExtensibleWav",
                    {"-b", "24", "-c", "2", "whole.wav"},
                    {},
                    [](std::vector<std::uint8_t>& sound) {
                      ASSERT_EQ(sound[20] | (sound[21] << 8), 0xFFFE);
                      sound.resize(sound.size() - std::size_t{44100} * 6);
                    },
                    "morvelin-convert: cut\\.snd: the sound ended after 44100 of its 88200 "
                    "frames\n"},
        CutFileCase{"HalfOfAW64",
                    {"whole.w64"},
                    {},
                    Cut(std::size_t{44100} * 2),
                    "morvelin-convert: cut\\.snd: the sound ended after 44100 of its 88200 "
                    "frames\n"},
        // 50 frames short; libsndfile decodes a few fewer of a CAF cut short.
        CutFileCase{"ACaf100BytesShort",
                    {"whole.caf"},
                    {},
                    Cut(100),
                    "morvelin-convert: cut\\.snd: the sound ended after 881[0-4][0-9] of its "
                    "88200 frames\n"},
        // sox writes no RF64.
        CutFileCase{"HalfOfAnRf64",
                    {},
                    [] {
                      return std::optional(morvelin::test_support::WriteSound(
                          {SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 44100, 1}, 88200,
                          [](std::int64_t i, int) { return Sine(0.8, 441, 44100, i); }));
                    },
                    [](std::vector<std::uint8_t>& sound) {
                      ASSERT_EQ(std::string(sound.begin(), sound.begin() + 4), "RF64");
                      sound.resize(sound.size() - std::size_t{44100} * 2);
                    },
                    "morvelin-convert: cut\\.snd: the sound ended after 44100 of its 88200 "
                    "frames\n"},
        // STREAMINFO's total, 36 bits from byte 21, says 10.
        CutFileCase{"AFlacStatingTenFrames",
                    {"whole.flac"},
                    {},
                    [](std::vector<std::uint8_t>& sound) {
                      ASSERT_EQ(std::string(sound.begin(), sound.begin() + 4), "fLaC");
                      sound[21] &= 0xF0;
                      sound[22] = sound[23] = sound[24] = 0;
                      sound[25] = 10;
                    },
                    "morvelin-convert: cut\\.snd: its header states 10 frames, but 88200 decode: "
                    "the header is damaged\n"},
        CutFileCase{"HalfOfAFlac",
                    {"whole.flac"},
                    {},
                    [](std::vector<std::uint8_t>& sound) { sound.resize(sound.size() / 2); },
                    "morvelin-convert: cut\\.snd: the sound ended after [0-9]+ of its 88200 "
                    "frames\n"},
        // libsndfile's MP3 has a Xing header that counts its frames, and
        // LAME's delay and padding.
        CutFileCase{"HalfOfAnMp3ThatCountsItsFrames",
                    {},
                    [] {
                      const std::optional<morvelin::test_support::SoundFormat> mp3 =
                          morvelin::test_support::Mp3Format();
                      if (!mp3) return std::optional<std::vector<std::uint8_t>>();
                      return std::optional(morvelin::test_support::WriteSound(
                          *mp3, 88200,
                          [](std::int64_t i, int) { return Sine(0.6, 350, 44100, i); }));
                    },
                    [](std::vector<std::uint8_t>& sound) {
                      ASSERT_NE(std::string(sound.begin(), sound.begin() + 200).find("Xing"),
                                std::string::npos);
                      sound.resize(sound.size() / 2);
                    },
                    "morvelin-convert: cut\\.snd: the sound ended after [0-9]+ of its 88200 "
                    "frames\n"}),
    [](const auto& info) { return std::string(info.param.name); });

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
                    "most 10000 (ms), nor a note value: 1/N (N 1, 2, 4, ... 64) with . or t, or "
                    "Kl\n" USAGE},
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

}  // namespace
}  // namespace morvelin::cli
