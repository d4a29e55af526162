#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/converter_folder.h"

namespace morvelin::cli {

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

Document ReadDocument(const std::string& text);

// A second of 8 kHz float WAV in four stretches of a quarter second, each a
// steady level (a constant sound, which the peak follower reads as it is):
// 0.2, 0.7, 0.4, 0.1.
inline constexpr std::array<double, 4> kStretchLevels{0.2, 0.7, 0.4, 0.1};
std::vector<std::uint8_t> Stretches();

// The inputs: known signals written with libsndfile's writer.
class SoundConverterTest : public test_support::ConverterFolder {
 protected:
  void SetUp() override;

  void Write(const char* name, const std::vector<std::uint8_t>& bytes);

  // Runs the converter and reads the document it wrote on standard output
  // after checking that it exited 0, said nothing and changed no file.
  Document Convert(std::vector<std::string> arguments);

  // xmllint's verdict on `document` against the envelope schema; empty
  // when it is valid.
  std::string SchemaErrors(const std::string& document);
};

// The level options' runs, whose documents are checked against the envelope
// schema as well.
class LevelConverterTest : public SoundConverterTest {
 protected:
  Document ConvertValid(const std::vector<std::string>& arguments);
};

}  // namespace morvelin::cli
