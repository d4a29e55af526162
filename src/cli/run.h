#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// Something a conversion that succeeded tells the user, on standard error.
struct Warning {
  std::string file;  // as the user named it
  std::string text;  // without the program name and the file
  friend bool operator==(const Warning&, const Warning&) = default;
};

// What a conversion made.
struct Converted {
  std::int64_t points = 0;            // the envelope's length in points, over all documents
  std::int64_t points_written = 0;    // Point lines, fewer than `points` where reduced
  std::int64_t longest_document = 0;  // the points of the longest document
  long double elapsed_seconds = 0;    // of the Point lines for bytes, of everything for sound
  std::vector<Warning> warnings;
};

// Converts the input `options` name into the output they name. Throws
// ConversionError when the input cannot be read or converted or the output
// cannot be written; the output is then left as it was (a file output) or
// holds at most part of the document (standard output). With --split, the
// documents finished before a failure stay.
Converted Convert(const ConvertOptions& options);

// The warning for a document of `points` points when one pattern cannot hold
// it, without the program name; none when it can.
std::optional<std::string> PatternWarning(std::int64_t points, bool audio = kAudioBuilt);

// The whole program on the arguments that follow its name: parses them, does
// what they ask, reports on standard error and returns the exit status.
int RunConverter(std::span<const std::string_view> arguments);

// The same on arguments as Windows gives them, in UTF-16: they become UTF-8
// first, as everything else the converter reads and writes is.
int RunConverterOnWideArguments(std::span<const wchar_t* const> arguments);

}  // namespace morvelin::cli
