#include "files/display_name.h"

namespace morvelin::files {

std::string DisplayName(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return {name.begin(), name.end()};
}

std::filesystem::path PathFromDisplayName(std::string_view utf8) {
  return std::u8string(utf8.begin(), utf8.end());
}

}  // namespace morvelin::files
