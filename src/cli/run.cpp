#include "run.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "conversion_error.h"
#include "input_file.h"
#include "output.h"
#include "output_file.h"
#include "sinks.h"

#if MORVELIN_HAS_AUDIO
#include "audio_run.h"
#endif

namespace morvelin::cli {
namespace {

class NoProgress final : public ProgressSink {
 public:
  void SetMinimum(std::int32_t) override {}
  void SetMaximum(std::int32_t) override {}
  void SetPosition(std::int32_t) override {}
};

class NoBusyIndicator final : public BusyIndicator {
 public:
  void EnterBusy() override {}
};

// Diagnostics have nowhere else to go, so a failure to write them is ignored.
// They go out as they are, "\n" and all, like the document.
void ReportLine(const std::string& line) {
  try {
    files::OpenStandardError()->Write(line + "\n");
  } catch (const ConversionError&) {
  }
}

void ReportError(const std::string& file, const std::string& reason) {
  std::string line(kProgramName);
  if (!file.empty()) line += ": " + file;
  ReportLine(EscapedForTerminal(line + ": " + reason));
}

void Print(const std::string& text) { files::OpenStandardOutput()->Write(text); }

#if MORVELIN_HAS_AUDIO
// Passes the input on and keeps its first bytes as they go by, so that the
// run can tell afterwards whether it was a sound file, without reading
// anything twice.
class HeadKeepingSource final : public ByteSource {
 public:
  static constexpr std::size_t kHeadBytes = 12;

  explicit HeadKeepingSource(ByteSource& input) : input_(input) {}

  const std::string& name() const override { return input_.name(); }
  std::int64_t size() const override { return input_.size(); }
  std::int64_t position() const override { return input_.position(); }
  void Seek(std::int64_t offset) override { input_.Seek(offset); }
  std::size_t Read(std::span<std::uint8_t> into) override {
    const std::int64_t at = input_.position();
    const std::size_t got = input_.Read(into);
    for (std::size_t i = 0; i < got && at + static_cast<std::int64_t>(i) < std::ssize(head_); ++i) {
      head_[static_cast<std::size_t>(at) + i] = into[i];
      kept_ = std::max(kept_, static_cast<std::size_t>(at) + i + 1);
    }
    return got;
  }

  std::span<const std::uint8_t> head() const { return std::span(head_).first(kept_); }

 private:
  ByteSource& input_;
  std::array<std::uint8_t, kHeadBytes> head_{};
  std::size_t kept_ = 0;
};

// The kind of sound file `head` begins like, among those that are often
// converted as bytes by mistake; none for anything else.
std::optional<std::string> SoundFileKind(std::span<const std::uint8_t> head) {
  const auto has = [head](std::size_t offset, std::string_view tag) {
    return head.size() >= offset + tag.size() &&
           std::memcmp(head.data() + offset, tag.data(), tag.size()) == 0;
  };
  if (has(0, "RIFF") && has(8, "WAVE")) return "WAV";
  if (has(0, "FORM") && (has(8, "AIFF") || has(8, "AIFC"))) return "AIFF";
  if (has(0, "fLaC")) return "FLAC";
  if (has(0, "OggS")) return "Ogg";
  return std::nullopt;
}

#endif

Converted ConvertBytes(ByteSource& input, const ConvertOptions& options) {
  const bool to_file = options.output && *options.output != "-";
  StreamingTextSink text([&]() {
    return to_file ? files::OpenReplacement(PathFromDisplayName(*options.output))
                   : files::OpenStandardOutput();
  });
  NoProgress progress;
  NoBusyIndicator busy;
  SteadyClockCounter counter;
  const ConversionResult result = ConvertSampleSource(input, text, progress, busy, counter);
  text.Finish();
  return {result.byte_count, result.byte_count, result.byte_count, result.elapsed_seconds, {}};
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

Converted Convert(const ConvertOptions& options) {
  const std::unique_ptr<ByteSource> input =
      options.input == "-"
          ? files::OpenStandardInput(kLargestSampleFileBytes)
          : files::OpenInput(PathFromDisplayName(options.input), kLargestSampleFileBytes);
#if MORVELIN_HAS_AUDIO
  if (options.decode) {
    const files::QuietStandardError quiet;
    return ConvertSound(*input, options);
  }
  HeadKeepingSource kept(*input);
  Converted converted =
      options.WantsAudio() ? ConvertSound(kept, options) : ConvertBytes(kept, options);
  if (const std::optional<std::string> kind = SoundFileKind(kept.head())) {
    converted.warnings.push_back(
        {kept.name(), "note: this begins like a sound file (" + *kind +
                          "); add --decode to convert its sound rather than its bytes"});
  }
  return converted;
#else
  return ConvertBytes(*input, options);
#endif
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
    const Converted result = Convert(command_line.convert);
    for (const Warning& warning : result.warnings) ReportError(warning.file, warning.text);
    if (const std::optional<std::string> warning = PatternWarning(result.longest_document)) {
      ReportError({}, *warning);
    }
    if (command_line.convert.summary) {
      // The byte document keeps the window's wording, one point short.
      const std::string elapsed = ElapsedSecondsText(result.elapsed_seconds);
      ReportLine(command_line.convert.WantsAudio() ? SummaryText(result.points_written, elapsed)
                                                   : SummaryMessage(result.points, elapsed));
    }
    return kExitSuccess;
  } catch (const ConversionError& error) {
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
    for (const wchar_t* argument : arguments) utf8.push_back(DisplayName(argument));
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
