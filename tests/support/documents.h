#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morvelin::test_support {

// The file `name` under tests/fixtures.
std::filesystem::path FixturePath(std::string_view name);

// A real sample and its whole envelope document, written out by a script
// that shares nothing with the code under test: the literal expectation for
// every driver.
std::filesystem::path SampleFixture();
std::filesystem::path SampleDocumentFixture();

std::string ReadWholeFile(const std::filesystem::path& path);

// The document for `bytes` as the core builds it, one line per entry. For
// inputs too large for a literal fixture, where what is under test is how a
// driver carries the lines, not their text.
std::vector<std::string> DocumentLines(std::string_view bytes);

// The same lines, each followed by `line_end`.
std::string DocumentText(std::string_view bytes, std::string_view line_end = "\n");

}  // namespace morvelin::test_support
