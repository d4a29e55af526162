#include "run.h"

#include <unistd.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "conversion_error.h"
#include "output.h"
#include "sinks.h"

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
void ReportLine(const std::string& line) {
  try {
    WriteAll(2, line + "\n", "standard error");
  } catch (const ConversionError&) {
  }
}

void ReportError(const std::string& message) {
  ReportLine(std::string(kProgramName) + ": " + message);
}

}  // namespace

ConversionResult Convert(const ConvertOptions& options) {
  std::unique_ptr<Destination> destination;
  if (options.output && *options.output != "-") {
    destination = std::make_unique<ReplacedFile>(*options.output);
  } else {
    destination = std::make_unique<StandardOutput>();
  }
  StreamingTextSink text(*destination);
  NoProgress progress;
  NoBusyIndicator busy;
  SteadyClockCounter counter;

  ConversionResult result;
  if (options.input == "-") {
    const std::string name = "standard input";
    const std::vector<std::uint8_t> bytes = LoadSampleStream(0, name);
    result = ConvertSampleBytes(bytes, name, text, progress, busy, counter);
  } else {
    result = ConvertSampleFile(options.input, text, progress, busy, counter);
  }
  text.Finish();
  return result;
}

int RunConverter(std::span<const std::string_view> arguments) {
  CommandLine command_line;
  try {
    command_line = ParseCommandLine(arguments);
  } catch (const UsageError& error) {
    ReportError(error.what());
    ReportLine(UsageLine());
    return kExitUsage;
  }

  try {
    switch (command_line.action) {
      case Action::kShowHelp:
        WriteAll(1, HelpText(), "standard output");
        return kExitSuccess;
      case Action::kShowVersion:
        WriteAll(1, VersionLine() + "\n", "standard output");
        return kExitSuccess;
      case Action::kConvert:
        break;
    }
    const ConversionResult result = Convert(command_line.convert);
    if (command_line.convert.summary) {
      ReportLine(SummaryMessage(result.byte_count, ElapsedSecondsText(result.elapsed_seconds)));
    }
    return kExitSuccess;
  } catch (const ConversionError& error) {
    ReportError(error.what());
  } catch (const std::bad_alloc&) {
    ReportError("Not enough memory to convert \"" + command_line.convert.input + "\".");
  } catch (const std::exception& error) {
    ReportError(error.what());
  }
  return kExitFailure;
}

}  // namespace morvelin::cli
