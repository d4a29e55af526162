#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/convert.h"
#include "cli/options.h"

namespace morvelin::cli {

// Exit statuses of the converter.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// `text` with control characters written as escapes ("\\n", "\\x1b"), so
// that a file name cannot break a one-line message or drive the terminal.
std::string EscapedForTerminal(std::string_view text);

// The warning for a document of `points` points when one pattern cannot hold
// it, without the program name; none when it can.
std::optional<std::string> PatternWarning(std::int64_t points,
                                          bool audio = audio::kBuiltWithSoundLibraries);

// The whole program on the arguments that follow its name: parses them, does
// what they ask, reports on standard error and returns the exit status.
int RunConverter(std::span<const std::string_view> arguments);

// The same on arguments as Windows gives them, in UTF-16: they become UTF-8
// first, as everything else the converter reads and writes is.
int RunConverterOnWideArguments(std::span<const wchar_t* const> arguments);

}  // namespace morvelin::cli
