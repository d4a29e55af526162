#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace morvelin::files {

// How a run names a path in its errors: as given, in UTF-8.
std::string DisplayName(const std::filesystem::path& path);

// The path that DisplayName names `utf8`: on Windows the UTF-16 of it, never
// through the ANSI code page; elsewhere the same bytes. Throws
// std::filesystem::filesystem_error where `utf8` cannot be turned into a
// path (invalid UTF-8 on Windows).
std::filesystem::path PathFromDisplayName(std::string_view utf8);

}  // namespace morvelin::files
