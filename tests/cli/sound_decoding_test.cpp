#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/sound_converter_fixture.h"
#include "support/documents.h"
#include "support/sound_fixtures.h"

// Sound files decoded: an 8-bit ramp's values, samples that are not a
// number, the note that suggests --decode, and the WAV and MP3 files that sox
// writes.
namespace morvelin::cli {
namespace {

using test_support::ProcessOutcome;
using test_support::WriteFile;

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
        // --raw asks for the bytes knowingly.
        HintCase{"WavFittedRaw",
                 [] { return SoundBytes(SF_FORMAT_WAV | SF_FORMAT_PCM_16); },
                 {"--raw", "--points", "64"},
                 nullptr},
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

struct UndecodedCase {
  const char* name;
  std::function<std::string()> bytes;
  std::vector<std::string> arguments;  // the input is "in put.snd" or standard input
  const char* message;                 // on standard error
  std::vector<std::string> works;      // the command the message gives, after the program name
  friend void PrintTo(const UndecodedCase& c, std::ostream* os) { *os << c.name; }
};

class UndecodedSoundFile : public SoundConverterTest,
                           public ::testing::WithParamInterface<UndecodedCase> {};

// Audio options on a sound file's bytes are a usage error, refused before
// anything is written, with the command that decodes it; that command works.
TEST_P(UndecodedSoundFile, IsRefusedWithTheCommandThatDecodesIt) {
  const UndecodedCase& c = GetParam();
  WriteFile(work_ / "in put.snd", c.bytes());
  const bool piped = std::ranges::find(c.arguments, "-") != c.arguments.end();
  const ProcessOutcome refused =
      Run({.arguments = c.arguments,
           .standard_input = piped ? work_ / "in put.snd" : std::filesystem::path("/dev/null")});
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_EQ(refused.standard_error, c.message);
  EXPECT_EQ(refused.standard_output, "");
  EXPECT_FALSE(std::filesystem::exists(work_ / "out.xml"));

  const ProcessOutcome works =
      Run({.arguments = c.works,
           .standard_input = piped ? work_ / "in put.snd" : std::filesystem::path("/dev/null")});
  EXPECT_EQ(works.exit_status, 0) << works.standard_error;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, UndecodedSoundFile,
    ::testing::Values(
        UndecodedCase{"WavFollowed",
                      [] { return SoundBytes(SF_FORMAT_WAV | SF_FORMAT_PCM_16); },
                      {"--follow", "rms", "--lines", "16", "in put.snd"},
                      "morvelin-convert: in put.snd: this is a WAV sound file; add --decode to "
                      "follow its sound: morvelin-convert --decode --follow rms --lines 16 "
                      "'in put.snd'\n",
                      {"--decode", "--follow", "rms", "--lines", "16", "in put.snd"}},
        // --rate is the bytes' own: the command leaves it out.
        UndecodedCase{"FlacAtARateToAFile",
                      [] { return SoundBytes(SF_FORMAT_FLAC | SF_FORMAT_PCM_16); },
                      {"--points", "64", "-o", "out.xml", "--rate", "100", "in put.snd"},
                      "morvelin-convert: in put.snd: this is a FLAC sound file; add --decode to "
                      "follow its sound: morvelin-convert --decode --points 64 -o out.xml "
                      "'in put.snd'\n",
                      {"--decode", "--points", "64", "-o", "out.xml", "in put.snd"}},
        UndecodedCase{"AiffOnStandardInput",
                      [] { return SoundBytes(SF_FORMAT_AIFF | SF_FORMAT_PCM_16); },
                      {"--normalize", "--rate=8000", "-"},
                      "morvelin-convert: standard input: this is an AIFF sound file; add --decode "
                      "to follow its sound: morvelin-convert --decode --normalize -\n",
                      {"--decode", "--normalize", "-"}}),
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

// A 2.000 s loop with a hit at 0 and every half second after, encoded by
// sox (LAME, without a LAME tag), as loop.mp3.
class SoxMp3Loop : public SoundConverterTest {
 protected:
  void MakeLoop() {
    Write("loop.wav", morvelin::test_support::WriteSound(
                          {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1}, 88200,
                          [](std::int64_t i, int) { return i % 22050 < 8 ? 0.9 : 0.0; }));
    const ProcessOutcome made = test_support::RunProcess(
        MORVELIN_SOX,
        {.arguments = {"loop.wav", "-t", "mp3", "loop.mp3"}, .working_directory = work_}, capture_);
    ASSERT_EQ(made.exit_status, 0) << made.standard_error;
  }
};

// Decoded, the loop keeps its length within one MP3 frame and its hits
// where they were: LAME's delay of 1105 frames is left out, which put the
// first hit 25 ms late and stretched the loop 2 %.
TEST_F(SoxMp3Loop, KeepsItsLengthAndItsFirstHitAtZero) {
  MakeLoop();
  if (HasFatalFailure()) return;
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

// Little-endian fields of a hand-written header.
void PutLittleEndian(std::string& to, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) to.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// sox's MP3 with LAME's name taken out of its frames (the spare bytes it
// leaves it in), so that nothing says LAME made it, and a tag around it.
struct Mp3TagCase {
  const char* name;
  std::string before;  // the tag before the first frame
  std::string after;   // the tags after the last
  friend void PrintTo(const Mp3TagCase& c, std::ostream* os) { *os << c.name; }
};

class TaggedMp3 : public SoxMp3Loop, public ::testing::WithParamInterface<Mp3TagCase> {};

// Tags say nothing of the encoder's delay: the sound keeps the frames it has
// untagged, LAME's delay (1105 frames) left in, as libsndfile left it.
TEST_P(TaggedMp3, KeepsTheDelayThatItsFramesSay) {
  MakeLoop();
  if (HasFatalFailure()) return;
  std::string mp3 = test_support::ReadWholeFile(work_ / "loop.mp3");
  std::string unnamed = test_support::ReplaceAll(mp3, "LAME", "lame");
  ASSERT_NE(unnamed, mp3);
  WriteFile(work_ / "unnamed.mp3", unnamed);
  WriteFile(work_ / "tagged.mp3", GetParam().before + unnamed + GetParam().after);

  const Document named = Convert({"--decode", "loop.mp3"});
  const Document plain = Convert({"--decode", "unnamed.mp3"});
  const Document tagged = Convert({"--decode", "tagged.mp3"});
  EXPECT_EQ(plain.values.size(), named.values.size() + 1105);
  EXPECT_EQ(tagged.texts, plain.texts);
}

// An ID3v2.3 tag of one frame, its title: the head, its size in 7-bit
// bytes, the frame.
std::string Id3v2Title(const std::string& title) {
  const std::string frame = "TIT2" + std::string("\0\0\0", 3) +
                            static_cast<char>(title.size() + 1) + std::string("\0\0\0", 3) + title;
  return "ID3" + std::string("\x03\0\0\0\0\0", 6) + static_cast<char>(frame.size()) + frame;
}

// ID3v1: 128 bytes at the end, the title first.
std::string Id3v1Title(const std::string& title) {
  std::string tag = "TAG" + title;
  tag.resize(127, '\0');
  return tag + '\xFF';
}

// An APEv2 tag of one item, its footer after it.
std::string ApeItem(const std::string& key, const std::string& value) {
  std::string item;
  PutLittleEndian(item, value.size(), 4);
  PutLittleEndian(item, 0, 4);
  item += key + '\0' + value;
  std::string footer = "APETAGEX";
  PutLittleEndian(footer, 2000, 4);
  PutLittleEndian(footer, item.size() + 32, 4);
  PutLittleEndian(footer, 1, 4);
  PutLittleEndian(footer, 0, 4);
  footer += std::string(8, '\0');
  return item + footer;
}

INSTANTIATE_TEST_SUITE_P(
    Tags, TaggedMp3,
    ::testing::Values(Mp3TagCase{"Id3v2TitleFlamenco", Id3v2Title("FLAMENCO"), ""},
                      Mp3TagCase{"Id3v1TitleFlamenco", "", Id3v1Title("FLAMENCO")},
                      Mp3TagCase{"ApeEncoderLame", "", ApeItem("Encoder", "LAME 3.100")},
                      Mp3TagCase{"EveryTag", Id3v2Title("LAME"),
                                 ApeItem("Comment", "LAME") + Id3v1Title("LAME")}),
    [](const auto& info) { return std::string(info.param.name); });

// The format chunk's body of 16-bit PCM, stereo at 48 kHz.
std::string PcmFormat() {
  std::string body;
  PutLittleEndian(body, 1, 2);       // PCM
  PutLittleEndian(body, 2, 2);       // channels
  PutLittleEndian(body, 48000, 4);   // frames a second
  PutLittleEndian(body, 192000, 4);  // bytes a second
  PutLittleEndian(body, 4, 2);       // bytes a frame
  PutLittleEndian(body, 16, 2);      // bits a sample
  return body;
}

std::string WavHeader(std::uint64_t data_bytes) {
  std::string header = "RIFF";
  PutLittleEndian(header, 36 + data_bytes, 4);
  header += "WAVEfmt ";
  PutLittleEndian(header, 16, 4);
  header += PcmFormat() + "data";
  PutLittleEndian(header, data_bytes, 4);
  return header;
}

// RF64: the lengths in the ds64 chunk, 0xFFFFFFFF in the 32-bit fields.
std::string Rf64Header(std::uint64_t data_bytes) {
  std::string header = "RF64";
  PutLittleEndian(header, 0xFFFFFFFF, 4);
  header += "WAVEds64";
  PutLittleEndian(header, 28, 4);
  PutLittleEndian(header, 4 + 36 + 8 + data_bytes, 8);  // the RIFF size
  PutLittleEndian(header, data_bytes, 8);
  PutLittleEndian(header, data_bytes / 4, 8);  // frames
  PutLittleEndian(header, 0, 4);               // no table
  header += "fmt ";
  PutLittleEndian(header, 16, 4);
  header += PcmFormat() + "data";
  PutLittleEndian(header, 0xFFFFFFFF, 4);
  return header;
}

// Sony Wave64: chunks named by GUIDs, their 64-bit sizes counting their own
// 24-byte heads.
std::string W64Header(std::uint64_t data_bytes) {
  const std::string riff("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16);
  const std::string tail("\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 12);
  std::string header = riff;
  PutLittleEndian(header, 16 + 8 + 16 + 24 + 16 + 24 + data_bytes, 8);
  header += "wave" + tail + "fmt " + tail;
  PutLittleEndian(header, 24 + 16, 8);
  header += PcmFormat() + "data" + tail;
  PutLittleEndian(header, 24 + data_bytes, 8);
  return header;
}

struct LargeSoundCase {
  const char* name;
  std::function<std::string(std::uint64_t)> header;
  std::uint64_t data_bytes;
  friend void PrintTo(const LargeSoundCase& c, std::ostream* os) { *os << c.name; }
};

class LargeSound : public SoundConverterTest,
                   public ::testing::WithParamInterface<LargeSoundCase> {};

// A sound file of several gigabytes, all holes (silence) but its first
// second, at code 0x4000, and the second from 3600 s on, at -0x4000: each
// part decodes from where it lies, in a few megabytes, however large the
// file. The file takes no room on the disk.
TEST_P(LargeSound, DecodesAPartAsAStream) {
  const LargeSoundCase& c = GetParam();
  const std::string header = c.header(c.data_bytes);
  const std::filesystem::path path = work_ / "large.snd";
  {
    std::string second;
    for (int i = 0; i < 48000 * 2; ++i) PutLittleEndian(second, 0x4000, 2);
    std::string late;
    for (int i = 0; i < 48000 * 2; ++i) PutLittleEndian(late, 0xC000, 2);
    std::ofstream file(path, std::ios::binary);
    file << header << second;
    file.seekp(static_cast<std::streamoff>(header.size() + std::uint64_t{3600} * 192000));
    file << late;
  }
  std::filesystem::resize_file(path, header.size() + c.data_bytes);

  // The codes' values, as every integer encoding maps them: from the
  // lowest, -32768, to the highest, 32767.
  const std::vector<std::pair<const char*, double>> parts = {{"0", (16384.0 + 32768) / 65535},
                                                             {"3600", (-16384.0 + 32768) / 65535}};
  for (const auto& [start, value] : parts) {
    const std::string end = std::to_string(std::stoi(start) + 1);
    const ProcessOutcome outcome = Run({.arguments = {"--decode", "--start", start, "--end", end,
                                                      "--points", "480", "large.snd"}});
    ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
    EXPECT_LT(outcome.peak_rss_kib, 64 * 1024);
    const Document document = ReadDocument(outcome.standard_output);
    ASSERT_EQ(document.error, "");
    ASSERT_EQ(document.values.size(), 480U);
    for (std::size_t i = 0; i < document.values.size(); ++i) {
      EXPECT_NEAR(document.values[i], value, 1e-5) << "from " << start << " s, point " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Containers, LargeSound,
    ::testing::Values(LargeSoundCase{"WavOf2Point3Gigabytes", WavHeader, 2'300'000'000},
                      LargeSoundCase{"WavOfAlmost4GiB", WavHeader, 0xFFFFFF00},
                      LargeSoundCase{"Rf64Of5Gigabytes", Rf64Header, 5'000'000'000},
                      LargeSoundCase{"W64Of5Gigabytes", W64Header, 5'000'000'000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvelin::cli
