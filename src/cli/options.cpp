#include "options.h"

namespace morvelin::cli {
namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

void SetOutput(ConvertOptions& options, std::string_view value) {
  if (value.empty()) throw UsageError("the output name is empty");
  if (options.output) throw UsageError("more than one output: " + Quoted(value));
  options.output = std::string(value);
}

void SetInput(ConvertOptions& options, std::string_view value, bool& has_input) {
  if (has_input) throw UsageError("more than one input: " + Quoted(value));
  options.input = std::string(value);
  has_input = true;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine command_line;
  ConvertOptions& options = command_line.convert;
  bool has_input = false;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (options_ended || argument == "-" || !argument.starts_with('-')) {
      SetInput(options, argument, has_input);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help") {
      return {Action::kShowHelp, {}};
    } else if (argument == "--version") {
      return {Action::kShowVersion, {}};
    } else if (argument == "--summary") {
      options.summary = true;
    } else if (argument == "-o" || argument == "--output") {
      if (i + 1 == arguments.size())
        throw UsageError("option " + Quoted(argument) + " needs OUTPUT");
      SetOutput(options, arguments[++i]);
    } else if (argument.starts_with("--output=")) {
      SetOutput(options, argument.substr(std::string_view("--output=").size()));
    } else if (argument.starts_with("-o")) {
      SetOutput(options, argument.substr(2));
    } else {
      throw UsageError("unknown option " + Quoted(argument));
    }
  }
  if (!has_input) throw UsageError("no INPUT given");
  return command_line;
}

std::string UsageLine() {
  return "Usage: " + std::string(kProgramName) + " [--summary] [-o OUTPUT] INPUT";
}

std::string HelpText() {
  return UsageLine() +
         "\n"
         "Writes the Renoise 2.7.2 automation envelope for the 8-bit sample INPUT as XML:\n"
         "every byte of INPUT becomes one point whose value is the byte divided by 255.\n"
         "\n"
         "  INPUT                the sample file; \"-\" reads standard input\n"
         "  -o, --output=OUTPUT  write to OUTPUT instead of standard output; OUTPUT is\n"
         "                       replaced only once the whole document is written;\n"
         "                       \"-\" is standard output\n"
         "  --summary            tell the point count and the time taken on standard error\n"
         "  --help               print this help and exit\n"
         "  --version            print the version and exit\n"
         "  --                   end of options: what follows is INPUT, even \"-o.wav\"\n"
         "\n"
         "Exit status: 0 on success, 1 when the conversion or a write fails,\n"
         "2 when the command line is wrong.\n";
}

std::string VersionLine() { return std::string(kProgramName) + " " + MORVELIN_VERSION; }

}  // namespace morvelin::cli
