#pragma once

#include <span>
#include <string>
#include <string_view>

#include "conversion_run.h"
#include "options.h"

namespace morvelin::cli {

// Exit statuses of the converter.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// `text` with control characters written as escapes ("\\n", "\\x1b"), so
// that a file name cannot break a one-line message or drive the terminal.
std::string EscapedForTerminal(std::string_view text);

// Converts the input `options` name into the output they name. Throws
// ConversionError when the input cannot be read or converted or the output
// cannot be written; the output is then left as it was (a file output) or
// holds at most part of the document (standard output).
ConversionResult Convert(const ConvertOptions& options);

// The whole program on the arguments that follow its name: parses them, does
// what they ask, reports on standard error and returns the exit status.
int RunConverter(std::span<const std::string_view> arguments);

}  // namespace morvelin::cli
