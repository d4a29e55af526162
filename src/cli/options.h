#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace morvelin::cli {

inline constexpr std::string_view kProgramName = "morvelin-convert";

// What one conversion is asked to do.
struct ConvertOptions {
  std::string input;                  // "-" reads standard input
  std::optional<std::string> output;  // none (or "-") writes to standard output
  bool summary = false;

  friend bool operator==(const ConvertOptions&, const ConvertOptions&) = default;
};

enum class Action { kConvert, kShowHelp, kShowVersion };

struct CommandLine {
  Action action = Action::kConvert;
  ConvertOptions convert;  // meaningful for kConvert only

  friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

// A command line that asks for nothing sensible; the message says why, without
// the program name.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// Reads the arguments that follow the program name. Options and INPUT may come
// in any order; "--" ends the options, so a later argument is INPUT even when
// it begins with "-". "--help" and "--version" win as soon as they are met.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

// "Usage: morvelin-convert [--summary] [-o OUTPUT] INPUT"
std::string UsageLine();

// The --help text, ending in a newline.
std::string HelpText();

// "morvelin-convert <version>"
std::string VersionLine();

}  // namespace morvelin::cli
