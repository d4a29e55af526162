#include "audio/decoded_values.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "envelope/byte_source.h"
#include "envelope/conversion_error.h"
#include "support/failing_source.h"
#include "support/sound_fixtures.h"

namespace morvelin::audio {
namespace {

using namespace std::string_literals;

using test_support::ReadAll;
using test_support::WriteSound;
using test_support::WriteSoundCodes;

std::vector<double> Decode(const std::vector<std::uint8_t>& file,
                           std::optional<int> channel = std::nullopt) {
  envelope::MemoryByteSource source(file, "sound.wav");
  DecodedValues values(source, channel);
  std::vector<double> decoded = ReadAll(values);
  EXPECT_EQ(static_cast<std::int64_t>(decoded.size()), values.size());
  return decoded;
}

TEST(DecodedValues, EightBitUnsignedSampleGivesTheByteOver255) {
  const auto file = WriteSoundCodes(
      {SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 11025, 1}, 256,
      [](std::int64_t b, int) { return static_cast<std::int32_t>((b - 128) * (1 << 24)); });
  envelope::MemoryByteSource source(file, "ramp.wav");
  DecodedValues values(source, std::nullopt);
  EXPECT_EQ(values.size(), 256);
  EXPECT_EQ(values.rate(), 11025);
  const std::vector<double> decoded = ReadAll(values);
  ASSERT_EQ(decoded.size(), 256U);
  for (int b = 0; b < 256; ++b) EXPECT_NEAR(decoded[b], b / 255.0, 1e-15) << "byte " << b;
}

struct IntegerCase {
  const char* name;
  int format;
  int bits;
  friend void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.name; }
};

class IntegerEncoding : public ::testing::TestWithParam<IntegerCase> {};

// The lowest code gives 0 and the highest 1, exactly; 0 and 1 sit just
// above the middle, at 2^(B-1) and 2^(B-1) + 1 over 2^B - 1.
TEST_P(IntegerEncoding, MapsLowestCodeToZeroAndHighestToOne) {
  const int bits = GetParam().bits;
  const std::int64_t half = std::int64_t{1} << (bits - 1);
  const std::vector<std::int64_t> codes = {-half, half - 1, 0, 1};
  const auto file = WriteSoundCodes({GetParam().format, 8000, 1}, 4, [&](std::int64_t i, int) {
    return static_cast<std::int32_t>(codes[static_cast<std::size_t>(i)] *
                                     (std::int64_t{1} << (32 - bits)));
  });
  const std::vector<double> decoded = Decode(file);
  ASSERT_EQ(decoded.size(), 4U);
  const long double full = std::ldexp(1.0L, bits) - 1;
  EXPECT_EQ(decoded[0], 0.0);
  EXPECT_EQ(decoded[1], 1.0);
  EXPECT_NEAR(decoded[2], static_cast<double>(half / full), 1e-15);
  EXPECT_NEAR(decoded[3], static_cast<double>((half + 1) / full), 1e-15);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, IntegerEncoding,
    ::testing::Values(IntegerCase{"WavUnsigned8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8},
                      IntegerCase{"AiffSigned8", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 8},
                      IntegerCase{"Voc8", SF_FORMAT_VOC | SF_FORMAT_PCM_U8, 8},
                      IntegerCase{"Wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16},
                      IntegerCase{"Au16", SF_FORMAT_AU | SF_FORMAT_PCM_16, 16},
                      IntegerCase{"Flac16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16},
                      IntegerCase{"Wav24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24},
                      IntegerCase{"Flac24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 24},
                      IntegerCase{"Wav32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 32}),
    [](const auto& info) { return std::string(info.param.name); });

class FloatEncoding : public ::testing::TestWithParam<int> {};

TEST_P(FloatEncoding, GivesHalfOfSamplePlusOneHeldToTheUnitRange) {
  const std::vector<double> samples = {-1, -0.5, 0, 0.25, 1, 1.5, -2};
  const auto file = WriteSound({GetParam(), 48000, 1}, 7, [&](std::int64_t i, int) {
    return samples[static_cast<std::size_t>(i)];
  });
  EXPECT_EQ(Decode(file), (std::vector<double>{0, 0.25, 0.5, 0.625, 1, 1, 0}));
}

INSTANTIATE_TEST_SUITE_P(Encodings, FloatEncoding,
                         ::testing::Values(SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                           SF_FORMAT_WAV | SF_FORMAT_DOUBLE,
                                           SF_FORMAT_AU | SF_FORMAT_FLOAT));

struct ContainerCase {
  const char* name;
  int format;
  double tolerance;  // what the encoding itself loses, stated per row
  friend void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.name; }
};

class SineInContainer : public ::testing::TestWithParam<ContainerCase> {};

// A 441 Hz sine of amplitude 0.8 at 44.1 kHz: 0.5 + 0.4 sin(...) frame by
// frame. 16-bit codes lose up to 1 / 65535 (rounding and the writer's scale
// of 32767 instead of 32768); Vorbis loses more.
TEST_P(SineInContainer, DecodesTheWaveFrameByFrame) {
  constexpr int kRate = 44100;
  const auto file = WriteSound({GetParam().format, kRate, 1}, kRate / 10, [](std::int64_t i, int) {
    return test_support::Sine(0.8, 441, kRate, i);
  });
  const std::vector<double> decoded = Decode(file);
  ASSERT_EQ(decoded.size(), static_cast<std::size_t>(kRate / 10));
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    const double expected =
        0.5 + test_support::Sine(0.8, 441, kRate, static_cast<std::int64_t>(i)) / 2;
    ASSERT_NEAR(decoded[i], expected, GetParam().tolerance) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Containers, SineInContainer,
    ::testing::Values(ContainerCase{"Wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2e-5},
                      ContainerCase{"Aiff24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1e-7},
                      ContainerCase{"Flac16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2e-5},
                      ContainerCase{"WavFloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1e-7},
                      ContainerCase{"OggVorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.02}),
    [](const auto& info) { return std::string(info.param.name); });

struct NotANumberCase {
  const char* name;
  int format;
  std::vector<std::vector<double>> frames;  // the samples of each frame
  std::optional<int> channel;
  std::vector<double> values;
  std::int64_t not_a_number;  // samples of the channels taken
  ChannelLink link = ChannelLink::kMean;
  friend void PrintTo(const NotANumberCase& c, std::ostream* os) { *os << c.name; }
};

class NotANumber : public ::testing::TestWithParam<NotANumberCase> {};

// Once held to 0 like the lowest sample, a full-scale spike; silence now,
// and counted. Infinities are still held to the ends.
TEST_P(NotANumber, IsSilenceAndIsCounted) {
  const NotANumberCase& c = GetParam();
  const int channels = static_cast<int>(c.frames.front().size());
  const auto file =
      WriteSound({c.format, 8000, channels}, static_cast<std::int64_t>(c.frames.size()),
                 [&](std::int64_t i, int channel) {
                   return c.frames[static_cast<std::size_t>(i)][static_cast<std::size_t>(channel)];
                 });
  envelope::MemoryByteSource source(file, "sound.wav");
  DecodedValues values(source, c.channel, c.link);
  EXPECT_EQ(ReadAll(values), c.values);
  EXPECT_EQ(values.not_a_number_samples(), c.not_a_number);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, NotANumber,
    ::testing::Values(NotANumberCase{"MonoFloat",
                                     SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                     {{0.5}, {kNaN}, {-0.5}, {kNaN}, {kInfinity}, {-kInfinity}},
                                     std::nullopt,
                                     {0.75, 0.5, 0.25, 0.5, 1, 0},
                                     2},
                      NotANumberCase{"MonoDouble",
                                     SF_FORMAT_WAV | SF_FORMAT_DOUBLE,
                                     {{kNaN}, {0.5}, {kNaN}},
                                     std::nullopt,
                                     {0.5, 0.75, 0.5},
                                     2},
                      NotANumberCase{"StereoAveraged",
                                     SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                     {{kNaN, 0.5}, {0.5, 0.5}, {kNaN, kNaN}},
                                     std::nullopt,
                                     {0.625, 0.75, 0.5},
                                     3},
                      NotANumberCase{"OneChannelOfStereo",
                                     SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                     {{kNaN, 0.5}, {0.5, 0.5}, {kNaN, kNaN}},
                                     2,
                                     {0.75, 0.75, 0.5},
                                     1},
                      // Linked, a frame is the negative sample of the
                      // channels' largest magnitude or of their power.
                      NotANumberCase{"StereoLinkedByLargest",
                                     SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                     {{kNaN, -0.5}, {0.25, -0.75}, {kNaN, kNaN}},
                                     std::nullopt,
                                     {0.25, 0.125, 0.5},
                                     3,
                                     ChannelLink::kMax},
                      // sqrt((0.25 + 0.25) / 2) = 0.5; sqrt(0.25 / 2).
                      NotANumberCase{"StereoLinkedByPower",
                                     SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                     {{0.5, -0.5}, {kNaN, 0.5}, {kNaN, kNaN}},
                                     std::nullopt,
                                     {0.25, 0.32322330470336313, 0.5},
                                     3,
                                     ChannelLink::kPower}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChannelCase {
  std::optional<int> channel;
  std::int32_t code;  // of the frame's value, 16-bit
  friend void PrintTo(const ChannelCase& c, std::ostream* os) {
    *os << (c.channel ? "channel " + std::to_string(*c.channel) : "average");
  }
};

class StereoChannels : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(StereoChannels, AreAveragedOrOneIsTaken) {
  const auto file = WriteSoundCodes(
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 2}, 3,
      [](std::int64_t, int channel) { return (channel == 0 ? 1000 : -3000) * (1 << 16); });
  const double expected = (GetParam().code + 32768.0) / 65535.0;
  EXPECT_EQ(Decode(file, GetParam().channel), (std::vector<double>(3, expected)));
}

INSTANTIATE_TEST_SUITE_P(Choices, StereoChannels,
                         ::testing::Values(ChannelCase{std::nullopt, -1000}, ChannelCase{1, 1000},
                                           ChannelCase{2, -3000}));

struct RefusalCase {
  const char* name;
  std::vector<std::uint8_t> file;
  std::optional<int> channel;
  const char* reason;  // the start of it
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class RefusedSound : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedSound, ThrowsAnErrorNamingTheFileAndTheReason) {
  envelope::MemoryByteSource source(GetParam().file, "input.wav");
  try {
    DecodedValues values(source, GetParam().channel);
    ADD_FAILURE() << "no error";
  } catch (const envelope::ConversionError& error) {
    EXPECT_EQ(error.file(), "input.wav");
    EXPECT_EQ(error.reason().rfind(GetParam().reason, 0), 0U) << error.reason();
    EXPECT_NE(std::string(error.what()).find("\"input.wav\""), std::string::npos) << error.what();
  }
}

std::vector<std::uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> StereoSilence(std::int64_t frames) {
  return WriteSound({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 2}, frames,
                    [](std::int64_t, int) { return 0.0; });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSound,
    ::testing::Values(RefusalCase{"NotASound", Text("this is plain text, not a sound file at all"),
                                  std::nullopt, "not a sound file it can read ("},
                      RefusalCase{"RawBytes", std::vector<std::uint8_t>(5000, 0x80), std::nullopt,
                                  "not a sound file it can read ("},
                      RefusalCase{"ChannelBeyondTheSound", StereoSilence(10), 3,
                                  "no channel 3: the sound has 2 channels"},
                      RefusalCase{"ChannelZero", StereoSilence(10), 0,
                                  "no channel 0: the sound has 2 channels"},
                      RefusalCase{"NoFrames", StereoSilence(0), std::nullopt,
                                  "no sound in it: there is nothing to convert"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodedValues, EmptyInputIsRefusedAsTheBytesPathRefusesIt) {
  const std::vector<std::uint8_t> nothing;
  envelope::MemoryByteSource source(nothing, "empty.wav");
  try {
    DecodedValues values(source, std::nullopt);
    ADD_FAILURE() << "no error";
  } catch (const envelope::ConversionError& error) {
    EXPECT_EQ(error.file(), "empty.wav");
    EXPECT_EQ(error.reason(), "empty file: there is nothing to convert");
  }
}

// Sounds whose header gives the length of their data, as libsndfile writes
// them: 1000 frames, their data at the file's end.
struct DeclaredCase {
  const char* name;
  int format;
  int channels;
  int frame_bytes;
  friend void PrintTo(const DeclaredCase& c, std::ostream* os) { *os << c.name; }
};

constexpr std::int64_t kDeclaredFrames = 1000;

std::vector<std::uint8_t> DeclaredSound(const DeclaredCase& c) {
  return WriteSound({c.format, 8000, c.channels}, kDeclaredFrames, [](std::int64_t i, int channel) {
    return test_support::Sine(0.5, 100 * (channel + 1), 8000, i);
  });
}

// Where the data begins in DeclaredSound's files.
std::int64_t DataOffset(const DeclaredCase& c, const std::vector<std::uint8_t>& whole) {
  return static_cast<std::int64_t>(whole.size()) - kDeclaredFrames * c.frame_bytes;
}

class CutAfterItsHeader : public ::testing::TestWithParam<DeclaredCase> {};

// libsndfile shrinks the length to what the file holds; a file cut short
// fails as a FLAC file cut short does, with the frames there are and the
// frames its header declares.
TEST_P(CutAfterItsHeader, SaysHowManyOfItsFramesArrived) {
  const DeclaredCase& c = GetParam();
  const std::vector<std::uint8_t> whole = DeclaredSound(c);
  const std::int64_t data = DataOffset(c, whole);
  // Only the header, one frame, half, all but one byte.
  for (const std::int64_t kept :
       {std::int64_t{0}, std::int64_t{c.frame_bytes}, kDeclaredFrames * c.frame_bytes / 2,
        kDeclaredFrames * c.frame_bytes - 1}) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + data + kept);
    envelope::MemoryByteSource source(cut, "cut.snd");
    try {
      DecodedValues values(source, std::nullopt);
      ReadAll(values);
      ADD_FAILURE() << "no error with " << kept << " bytes of its data";
    } catch (const envelope::ConversionError& error) {
      EXPECT_EQ(error.file(), "cut.snd");
      EXPECT_EQ(error.reason(), "the sound ended after " + std::to_string(kept / c.frame_bytes) +
                                    " of its 1000 frames")
          << kept << " bytes of its data";
    }
  }
  EXPECT_EQ(Decode(whole).size(), static_cast<std::size_t>(kDeclaredFrames));
}

// Bytes after the data (another chunk, cut short) are no part of the sound.
TEST_P(CutAfterItsHeader, CutAfterItsDataIsWhole) {
  std::vector<std::uint8_t> file = DeclaredSound(GetParam());
  const std::string chunk = "LIST\x20\0\0\0INFOISFT"s;
  file.insert(file.end(), chunk.begin(), chunk.end());
  EXPECT_EQ(Decode(file).size(), static_cast<std::size_t>(kDeclaredFrames));
}

INSTANTIATE_TEST_SUITE_P(
    Containers, CutAfterItsHeader,
    ::testing::Values(DeclaredCase{"WavUnsigned8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 1},
                      DeclaredCase{"Wav16Stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 4},
                      DeclaredCase{"AiffSigned8", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, 1},
                      DeclaredCase{"Aiff16Stereo", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 4},
                      DeclaredCase{"AuSigned8", SF_FORMAT_AU | SF_FORMAT_PCM_S8, 1, 1},
                      DeclaredCase{"Au16", SF_FORMAT_AU | SF_FORMAT_PCM_16, 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct OpenLengthCase {
  const char* name;
  int format;
  const char* field;  // the tag before the length; empty: AU's, at byte 8
  bool big_endian;
  std::uint32_t length;
  friend void PrintTo(const OpenLengthCase& c, std::ostream* os) { *os << c.name; }
};

class OpenLength : public ::testing::TestWithParam<OpenLengthCase> {};

// Written to a pipe, a header cannot be given its length afterwards: the
// frames there are are the sound, whole or cut, with no error.
TEST_P(OpenLength, ConvertsTheFramesThereAre) {
  const OpenLengthCase& c = GetParam();
  std::vector<std::uint8_t> file =
      WriteSound({c.format, 8000, 1}, kDeclaredFrames,
                 [](std::int64_t i, int) { return test_support::Sine(0.5, 100, 8000, i); });
  std::size_t at = 8;
  if (*c.field != '\0') {
    const std::string field = c.field;
    at = static_cast<std::size_t>(
             std::search(file.begin(), file.end(), field.begin(), field.end()) - file.begin()) +
         4;
    ASSERT_LT(at, file.size());
  }
  for (int i = 0; i < 4; ++i) {
    file[at + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(c.length >> (c.big_endian ? 24 - 8 * i : 8 * i));
  }
  const std::size_t data = file.size() - kDeclaredFrames * 2;
  EXPECT_EQ(Decode(file).size(), static_cast<std::size_t>(kDeclaredFrames));
  file.resize(data + kDeclaredFrames);  // half of its frames
  EXPECT_EQ(Decode(file).size(), static_cast<std::size_t>(kDeclaredFrames / 2));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, OpenLength,
    ::testing::Values(
        OpenLengthCase{"WavZero", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "data", false, 0},
        OpenLengthCase{"WavAllOnes", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "data", false, 0xFFFFFFFF},
        OpenLengthCase{"WavOfSox", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "data", false, 0x7FFFF000},
        OpenLengthCase{"AiffOfSox", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "SSND", true, 0x7F000008},
        OpenLengthCase{"AuUnknownSize", SF_FORMAT_AU | SF_FORMAT_PCM_16, "", true, 0xFFFFFFFF}),
    [](const auto& info) { return std::string(info.param.name); });

// An MP3 with a LAME tag, as libsndfile's encoder writes it: 2 s with a
// click at its start and one each half second. Decoded gapless, it is as
// long as its source, its clicks where they were; libsndfile's own
// decoding kept them there too, and libmpg123's must not lose that.
TEST(DecodedValues, Mp3WithItsTagKeepsItsSourcesLengthAndTimes) {
  const std::optional<test_support::SoundFormat> format = test_support::Mp3Format();
  if (!format) GTEST_SKIP() << "this libsndfile cannot write MP3";
  const auto mp3 =
      WriteSound(*format, 88200, [](std::int64_t i, int) { return i % 22050 < 8 ? 0.9 : 0.0; });
  envelope::MemoryByteSource source(mp3, "clicks.mp3");
  DecodedValues values(source, std::nullopt);
  EXPECT_EQ(values.size(), 88200);
  EXPECT_EQ(values.rate(), 44100);
  const std::vector<double> decoded = ReadAll(values);
  ASSERT_EQ(decoded.size(), 88200U);
  for (std::size_t click = 0; click < 4; ++click) {
    const auto first = decoded.begin() + static_cast<std::ptrdiff_t>(click * 22050);
    const auto loudest = std::max_element(first, first + 2000, [](double a, double b) {
      return std::abs(a - 0.5) < std::abs(b - 0.5);
    });
    EXPECT_LE(loudest - first, 8) << "click " << click;
  }
}

// A read error of the input must come out as it is, not as "not a sound"
// or as a short sound: it crosses libsndfile's C code.
TEST(DecodedValues, ReadErrorOfTheInputComesOutUnchanged) {
  const auto file = StereoSilence(100'000);
  for (const std::int64_t fails_at : {std::int64_t{0}, std::int64_t{300'000}}) {
    test_support::FailingSource source("disk.wav", file, static_cast<std::int64_t>(file.size()),
                                       fails_at, "Input/output error");
    try {
      DecodedValues values(source, std::nullopt);
      ReadAll(values);
      ADD_FAILURE() << "no error when reads fail at " << fails_at;
    } catch (const envelope::ConversionError& error) {
      EXPECT_EQ(error.file(), "disk.wav");
      EXPECT_EQ(error.reason(), "Input/output error") << "reads failing at " << fails_at;
    }
  }
}

}  // namespace
}  // namespace morvelin::audio
