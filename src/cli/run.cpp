#include "cli/run.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/progress_line.h"
#include "envelope/conversion_error.h"
#include "envelope/sinks.h"
#include "envelope/summary_text.h"
#include "files/display_name.h"
#include "files/output_file.h"
#include "files/user_locale.h"

namespace morvelin::cli {
namespace {

// Diagnostics have nowhere else to go, so a failure to write them is ignored.
// They go out as they are, "\n" and all, like the document.
void ReportLine(const std::string& line) {
  try {
    files::OpenStandardError()->Write(line + "\n");
  } catch (const envelope::ConversionError&) {
  }
}

void ReportError(const std::string& file, const std::string& reason) {
  std::string line(kProgramName);
  if (!file.empty()) line += ": " + file;
  ReportLine(EscapedForTerminal(line + ": " + reason));
}

void Print(const std::string& text) { files::OpenStandardOutput()->Write(text); }

// `argument` as a POSIX shell reads it back: as it is where that is safe,
// otherwise in single quotes.
std::string ShellWord(std::string_view argument) {
  constexpr std::string_view kSafe =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_./:=,+@%^";
  const bool safe = !argument.empty() && std::ranges::all_of(argument, [kSafe](char c) {
    return kSafe.find(c) != std::string_view::npos;
  });
  if (safe) return std::string(argument);
  std::string quoted = "'";
  for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The command that decodes what `arguments` asked for: --decode in front,
// and without --rate, for a sound file has its own.
std::string CommandWithDecode(std::span<const std::string_view> arguments) {
  std::string command = std::string(kProgramName) + " --decode";
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!options_end && argument == "--rate") {
      ++i;
      continue;
    }
    if (!options_end && argument.starts_with("--rate=")) continue;
    if (argument == "--") options_end = true;
    command += " " + ShellWord(argument);
  }
  return command;
}

}  // namespace

std::string EscapedForTerminal(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code != 0x7f) {
      escaped += c;
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\t') {
      escaped += "\\t";
    } else if (c == '\r') {
      escaped += "\\r";
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      escaped += "\\x";
      escaped += kHex[code >> 4];
      escaped += kHex[code & 0xf];
    }
  }
  return escaped;
}

std::optional<std::string> PatternWarning(std::int64_t points, bool audio) {
  if (points <= kMostPatternPoints) return std::nullopt;
  const std::int64_t lines = (points + kPointsPerLine - 1) / kPointsPerLine;
  std::string warning = "warning: the envelope has " + std::to_string(points) + " points, " +
                        std::to_string(lines) + " lines at " + std::to_string(kPointsPerLine) +
                        " points a line, but one pattern holds at most " +
                        std::to_string(kMostPatternLines) + " lines (" +
                        std::to_string(kMostPatternPoints) + " points)";
  if (audio) warning += ": fit it with --lines, with --tempo and --split, or with --points";
  return warning;
}

int RunConverter(std::span<const std::string_view> arguments) {
  CommandLine command_line;
  try {
    command_line = ParseCommandLine(arguments);
  } catch (const UsageError& error) {
    ReportError({}, error.what());
    ReportLine(UsageLine());
    return kExitUsage;
  }

  try {
    switch (command_line.action) {
      case Action::kShowHelp:
        Print(HelpText());
        return kExitSuccess;
      case Action::kShowVersion:
        Print(VersionLine() + "\n");
        return kExitSuccess;
      case Action::kConvert:
        break;
    }
    envelope::SteadyClockCounter counter;
    const Converted result = [&] {
      const std::unique_ptr<files::OutputFile> terminal =
          command_line.convert.quiet ? nullptr : files::OpenTerminalOfStandardError();
      if (!terminal) return Convert(command_line.convert, counter);
      // Goes before any message of the run's is written.
      ProgressLine progress([&terminal](std::string_view text) { terminal->Write(text); }, counter);
      return Convert(command_line.convert, counter, &progress);
    }();
    if (!command_line.convert.quiet) {
      for (const Warning& warning : result.warnings) ReportError(warning.file, warning.text);
      if (const std::optional<std::string> warning = PatternWarning(result.longest_document)) {
        ReportError({}, *warning);
      }
    }
    if (command_line.convert.summary) {
      // The byte document keeps the window's wording, one point short.
      const std::string elapsed =
          envelope::ElapsedSecondsText(result.elapsed_seconds, files::UserDecimalSeparator());
      ReportLine(command_line.convert.WantsAudio()
                     ? envelope::SummaryText(result.points_written, elapsed)
                     : envelope::SummaryMessage(result.points, elapsed));
    }
    return kExitSuccess;
  } catch (const UndecodedSoundFile& error) {
    ReportError(error.file(), std::string(error.what()) + ": " + CommandWithDecode(arguments));
    return kExitUsage;
  } catch (const envelope::ConversionError& error) {
    ReportError(error.file(), error.reason());
  } catch (const std::bad_alloc&) {
    ReportError(command_line.convert.input, "not enough memory");
  } catch (const std::exception& error) {
    ReportError({}, error.what());
  }
  return kExitFailure;
}

int RunConverterOnWideArguments(std::span<const wchar_t* const> arguments) {
  std::vector<std::string> utf8;
  try {
    for (const wchar_t* argument : arguments) utf8.push_back(files::DisplayName(argument));
  } catch (const std::exception&) {
    // Only a name Windows itself allows but Unicode does not (a lone
    // surrogate) gets here.
    ReportError({}, "argument " + std::to_string(utf8.size() + 1) + " is not valid Unicode");
    ReportLine(UsageLine());
    return kExitUsage;
  }
  const std::vector<std::string_view> views(utf8.begin(), utf8.end());
  return RunConverter(views);
}

}  // namespace morvelin::cli
