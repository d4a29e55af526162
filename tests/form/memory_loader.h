#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "envelope/conversion_error.h"
#include "files/display_name.h"
#include "form/sample_file_run.h"

namespace morvelin::test_support {

// Files by name, as the file layer would load them whole; it remembers the
// limit it was asked to keep.
class MemoryLoader final : public form::SampleLoader {
 public:
  std::vector<std::uint8_t> Load(const std::filesystem::path& path,
                                 std::int64_t max_bytes) override {
    asked_limit = max_bytes;
    const auto found = files.find(files::DisplayName(path));
    if (found == files.end()) {
      throw envelope::ConversionError::CannotOpen(
          files::DisplayName(path), std::make_error_code(std::errc::no_such_file_or_directory));
    }
    return {found->second.begin(), found->second.end()};
  }

  std::map<std::string, std::string> files;
  std::int64_t asked_limit = -1;
};

}  // namespace morvelin::test_support
