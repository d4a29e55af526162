#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "envelope/byte_source.h"
#include "files/temporary_name.h"

namespace morvelin::files {

// Bytes that differ from block to block, so a block read or written twice,
// or skipped, shows.
inline std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + i / 4099);
  return bytes;
}

// Every byte of `source`, read in blocks as a converter reads it.
inline std::string ReadAll(envelope::ByteSource& source) {
  std::string bytes;
  std::vector<std::uint8_t> block(100'000);
  for (std::size_t got; (got = source.Read(block)) > 0;)
    bytes.append(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
  return bytes;
}

// A new folder of its own under the system's temporary folder.
inline std::filesystem::path NewFolder() {
  for (;;) {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / TemporaryName("morvelin-files-test-");
    if (std::filesystem::create_directory(folder)) return folder;
  }
}

}  // namespace morvelin::files
