#include "cli/converter_folder.h"

#include <stdlib.h>

#include <fstream>

#include "support/documents.h"

namespace morvelin::test_support {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink()) {
      entries[name] = "(link to " + fs::read_symlink(entry.path()).string() + ")";
    } else if (entry.is_regular_file()) {
      entries[name] = ReadWholeFile(entry.path());
    } else {
      entries[name] = entry.is_directory() ? "(folder)" : "(special file)";
    }
  }
  return entries;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

void ConverterFolder::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "morvelin-cli-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  work_ = root_ / "work";
  capture_ = root_ / "capture";
  fs::create_directory(work_);
  fs::create_directory(capture_);
}

void ConverterFolder::TearDown() { fs::remove_all(root_); }

ProcessOutcome ConverterFolder::Run(ProcessSetup setup) {
  setup.working_directory = work_;
  return RunProcess(MORVELIN_CONVERT, setup, capture_);
}

}  // namespace morvelin::test_support
