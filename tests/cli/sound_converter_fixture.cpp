#include "cli/sound_converter_fixture.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <charconv>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <utility>

#include "cli/options.h"
#include "support/documents.h"
#include "support/sound_fixtures.h"

namespace morvelin::cli {

namespace fs = std::filesystem;
using test_support::ProcessOutcome;
using test_support::Snapshot;
using test_support::WriteFile;

std::vector<std::uint8_t> Stretches() {
  return test_support::WriteSound({SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1}, 8000,
                                  [](std::int64_t i, int) { return kStretchLevels[i / 2000]; });
}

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

void SoundConverterTest::SetUp() {
  ConverterFolder::SetUp();
  using morvelin::test_support::Sine;
  using morvelin::test_support::WriteSound;
  using morvelin::test_support::WriteSoundCodes;
  Write("ramp8.wav",
        WriteSoundCodes({SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 11025, 1}, 256, [](std::int64_t b, int) {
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

void SoundConverterTest::Write(const char* name, const std::vector<std::uint8_t>& bytes) {
  WriteFile(work_ / name, std::string(bytes.begin(), bytes.end()));
}

Document SoundConverterTest::Convert(std::vector<std::string> arguments) {
  const std::map<std::string, std::string> before = Snapshot(work_);
  const ProcessOutcome outcome = Run({.arguments = std::move(arguments)});
  EXPECT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(Snapshot(work_), before);
  Document document = ReadDocument(outcome.standard_output);
  EXPECT_EQ(document.error, "");
  return document;
}

std::string SoundConverterTest::SchemaErrors(const std::string& document) {
  const fs::path schema = test_support::FixturePath("envelope-clipboard.xsd");
  const fs::path file = root_ / "document.xml";
  WriteFile(file, document);
  const ProcessOutcome outcome = test_support::RunProcess(
      MORVELIN_XMLLINT, {.arguments = {"--noout", "--schema", schema.string(), file.string()}},
      capture_);
  return outcome.exit_status == 0 ? ""
                                  : outcome.standard_error + " (exit status " +
                                        std::to_string(outcome.exit_status) + ")";
}

Document LevelConverterTest::ConvertValid(const std::vector<std::string>& arguments) {
  const ProcessOutcome outcome = Run({.arguments = arguments});
  EXPECT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(SchemaErrors(outcome.standard_output), "");
  Document document = ReadDocument(outcome.standard_output);
  EXPECT_EQ(document.error, "");
  return document;
}

}  // namespace morvelin::cli
