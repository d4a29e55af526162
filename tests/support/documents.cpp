#include "support/documents.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include "envelope/envelope_document.h"

namespace morvelin::test_support {

std::filesystem::path FixturePath(std::string_view name) {
  return std::filesystem::path(MORVELIN_TEST_FIXTURES_DIR) / name;
}

std::filesystem::path SampleFixture() { return FixturePath("sine.wav"); }

std::filesystem::path SampleDocumentFixture() { return FixturePath("sine.xml"); }

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> DocumentLines(std::string_view bytes) {
  std::vector<std::string> lines;
  for (const std::string& line :
       envelope::EnvelopeHeaderLines(static_cast<std::int64_t>(bytes.size()))) {
    lines.push_back(line);
  }
  std::int32_t index = 0;
  for (const char byte : bytes)
    lines.push_back(envelope::PointLine(index++, static_cast<std::uint8_t>(byte)));
  for (const std::string_view line : envelope::EnvelopeTrailerLines()) lines.emplace_back(line);
  return lines;
}

std::string DocumentText(std::string_view bytes, std::string_view line_end) {
  std::string text;
  for (const std::string& line : DocumentLines(bytes)) text.append(line).append(line_end);
  return text;
}

}  // namespace morvelin::test_support
