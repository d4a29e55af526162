#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/help_text.h"
#include "cli/meant_option.h"
#include "cli/option_checks.h"
#include "cli/preview.h"
#include "envelope/conversion_error.h"
#include "envelope/summary_text.h"

namespace morvelin::cli {
namespace {

// What the command line gives, bound to the options as CLI11 parses it.
struct Given {
  std::vector<std::string> inputs;  // one is INPUT; more are refused
  std::optional<std::string> patterns;
  ConvertOptions options;
};

// The stages' options on CLI11: bound and checked in a build with audio; in
// one without, there only to be refused by name, so hidden, unbound (their
// values are not read), unchecked and unrelated.
class CommandLineTable final : public stages::OptionTable {
 public:
  CommandLineTable(CLI::App& app, bool audio) : app_(app), audio_(audio) {}

  void Value(const stages::OptionText& text, const stages::ValueKind& kind,
             std::function<void(std::string_view)> store) override {
    CLI::Option* option = audio_
                              ? app_.add_option(
                                        text.names,
                                        [store = std::move(store)](const CLI::results_t& results) {
                                          store(results.front());
                                          return true;
                                        },
                                        text.help)
                                    // A transform, not a check: CLI11 runs it before the callback.
                                    ->transform(ValidatorFor(kind))
                              : app_.add_option(text.names, CLI::callback_t{}, text.help);
    // One text each, whatever the field.
    option->type_size(1)
        ->expected(1)
        ->type_name(text.value)
        ->option_text(text.value)
        ->group(Group(text.group));
  }

  void Flag(const stages::OptionText& text, bool& field) override {
    app_.add_flag(text.names, field, text.help)
        ->disable_flag_override()
        ->option_text(" ")
        ->group(Group(text.group));
  }

  void Needs(const char* option, const char* needed) override {
    needs_.emplace_back(option, needed);
  }
  void Excludes(const char* option, const char* other) override {
    excludes_.emplace_back(option, other);
  }

  // The options that only make sense with another, and those that
  // contradict, once every option is there.
  void Relate() const {
    if (!audio_) return;
    for (const auto& [option, needed] : needs_) {
      app_.get_option(option)->needs(app_.get_option(needed));
    }
    for (const auto& [option, excluded] : excludes_) {
      app_.get_option(option)->excludes(app_.get_option(excluded));
    }
  }

 private:
  std::string Group(std::string_view name) const { return audio_ ? std::string(name) : ""; }

  CLI::App& app_;
  bool audio_;
  std::vector<std::pair<const char*, const char*>> needs_;
  std::vector<std::pair<const char*, const char*>> excludes_;
};

// The options a parsed command line gave.
class GivenOnCommandLine final : public stages::GivenOptions {
 public:
  explicit GivenOnCommandLine(const CLI::App& app) : app_(app) {}
  bool Has(const char* option) const override { return app_.count(option) > 0; }

 private:
  const CLI::App& app_;
};

void AddInput(CLI::App& app, std::vector<std::string>& inputs) {
  app.add_option("INPUT", inputs,
                 "the sample or sound file; \"-\" reads standard input;\n"
                 "after \"--\" even \"-o.wav\" is INPUT")
      ->option_text(" ")
      ->group(std::string(stages::kInputGroup));
}

void AddOutputOptions(CLI::App& app, Given& given) {
  ConvertOptions& options = given.options;
  const std::string group(stages::kOutputGroup);
  app.add_option("-o,--output", options.output,
                 "write to OUTPUT instead of standard output; OUTPUT\n"
                 "is replaced only once the whole document is written;\n"
                 "\"-\" is standard output")
      ->type_name("OUTPUT")
      ->option_text("OUTPUT")
      ->group(group);
  app.add_option("--preview", options.preview,
                 "also draw the envelope as a picture to FILE: SVG\n"
                 "for .svg, pixels for .bmp or .png (1000 x 400);\n"
                 "with --split one per document: NAME-001.svg, ...")
      ->type_name("FILE")
      ->option_text("FILE")
      ->group(group);
  app.add_option("--patterns", given.patterns,
                 "mark in the picture where patterns begin: each\n"
                 "pattern's number and lines in play order from the\n"
                 "first line, e.g. 3:64,4:32,7:64")
      ->type_name("LIST")
      ->option_text("LIST")
      ->group(group);
  app.add_flag("-q,--quiet", options.quiet, "no progress line and no warnings on standard error")
      ->disable_flag_override()
      ->group(group);
  app.add_flag("--summary", options.summary,
               "tell the point count and the time taken on standard\nerror")
      ->disable_flag_override()
      ->group(group);
  app.set_help_flag("-h,--help", "print this help and exit")->group(group);
  app.set_version_flag("--version", VersionLine(), "print the version and exit")->group(group);
}

// The long names of the options a build without audio hides, in the order
// they were added.
std::vector<std::string> HiddenOptionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_group().empty() && option->nonpositional()) {
      names.push_back("--" + option->get_lnames().front());
    }
  }
  return names;
}

// Every option of the converter, bound to `given`, which must outlive the
// parser. Without `audio`, the stages' options are there (so that they are
// refused by name) but hidden, unbound and unrelated.
std::unique_ptr<CLI::App> MakeApp(Given& given, bool audio) {
  auto app = std::make_unique<CLI::App>("", std::string(kProgramName));
  // CLI11 on Windows reads "/name" as the option "--name", so a path from the
  // drive's root ("/Music/kick.wav") was refused; "/" begins a path there too.
  app->allow_windows_style_options(false);
  app->formatter(MakeHelpFormatter());
  app->get_formatter()->column_width(26);
  app->footer(HelpNotes(audio));

  // CLI11 checks and converts the options in the order they are added, so
  // the first of several faults it reports depends on it.
  AddInput(*app, given.inputs);
  AddOutputOptions(*app, given);
  CommandLineTable table(*app, audio);
  given.options.stages.Declare(table);
  table.Relate();
  app->description(HelpDescription(audio, HiddenOptionNames(*app)));
  return app;
}

// CLI11 takes "--output=" with nothing after it as "--output" and the next
// argument as its value, which could make an output of the input file.
void RefuseEmptyValues(std::span<const std::string_view> arguments) {
  for (const std::string_view argument : arguments) {
    if (argument == "--") return;
    if (argument.starts_with("--") && argument.ends_with('=')) {
      throw UsageError(std::string(argument.substr(0, argument.size() - 1)) + ": empty value");
    }
  }
}

// --patterns' LIST: NUMBER:LINES, ... Numbers and lines are read as the
// song has them, whole and with no sign.
std::vector<PatternLines> ReadPatterns(std::string_view list) {
  std::vector<PatternLines> patterns;
  const auto whole = [](std::string_view text, int& value) {
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && text.front() != '-' && error == std::errc() && stop == end;
  };
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view entry = list.substr(0, comma);
    const std::size_t colon = entry.find(':');
    PatternLines pattern;
    if (colon == std::string_view::npos || !whole(entry.substr(0, colon), pattern.number) ||
        !whole(entry.substr(colon + 1), pattern.lines)) {
      throw UsageError("--patterns: " + envelope::Quoted(std::string(entry)) +
                       " is not NUMBER:LINES, e.g. 3:64");
    }
    if (pattern.lines < 1 || pattern.lines > kMostPatternLines) {
      throw UsageError("--patterns: a pattern holds 1 to " + std::to_string(kMostPatternLines) +
                       " lines, not " + std::to_string(pattern.lines));
    }
    patterns.push_back(pattern);
    if (comma == std::string_view::npos) return patterns;
    list.remove_prefix(comma + 1);
  }
}

// The request, once what CLI11 cannot judge alone is checked: one INPUT,
// names of files, and options whose sense depends on others.
ConvertOptions Finish(const CLI::App& app, Given& given) {
  ConvertOptions& options = given.options;
  if (given.inputs.empty()) throw UsageError("no INPUT given");
  if (given.inputs.size() > 1)
    throw UsageError("more than one input: " + envelope::Quoted(given.inputs[1]));
  options.input = std::move(given.inputs.front());
  if (options.output && options.output->empty()) throw UsageError("--output: empty value");
  if (options.preview) {
    const std::string& preview = *options.preview;
    if (preview.empty()) throw UsageError("--preview: empty value");
    if (preview == "-") {
      throw UsageError("--preview writes a file, not standard output: give --preview NAME.svg");
    }
    if (preview == options.output) {
      throw UsageError("--preview and --output name the same file: " + envelope::Quoted(preview));
    }
    if (!PictureKindOf(preview)) {
      throw UsageError("--preview: " + envelope::Quoted(preview) +
                       " is not .svg, .bmp or .png: the picture's kind follows its extension");
    }
  }
  if (given.patterns) {
    if (!options.preview)
      throw UsageError("--patterns marks patterns in the picture: give --preview too");
    options.patterns = ReadPatterns(*given.patterns);
  }
  options.stages.Finish(GivenOnCommandLine(app));
  if (options.Get<stages::Fit>().split_lines && (!options.output || *options.output == "-")) {
    throw UsageError("--split writes one file per pattern, not standard output: give -o NAME.xml");
  }
  return std::move(options);
}

void RefuseAudioOptions(const CLI::App& app) {
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_group().empty() && option->count() > 0) {
      throw UsageError("--" + option->get_lnames().front() +
                       " is not available: this build has no audio support");
    }
  }
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments, bool audio) {
  Given given;
  const std::unique_ptr<CLI::App> app = MakeApp(given, audio);
  RefuseEmptyValues(arguments);
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app->parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return {Action::kShowHelp, {}};
  } catch (const CLI::CallForVersion&) {
    return {Action::kShowVersion, {}};
  } catch (const CLI::ExtrasError& error) {
    std::string reason = error.what();
    for (const std::string& extra : app->remaining()) {
      if (const std::optional<std::string> meant = MeantOption(*app, extra)) {
        reason += " (did you mean " + *meant + "?)";
        break;
      }
    }
    throw UsageError(reason);
  } catch (const CLI::ParseError& error) {
    throw UsageError(error.what());
  }
  if (!audio) RefuseAudioOptions(*app);
  return {Action::kConvert, Finish(*app, given)};
}

std::string HelpText(bool audio) {
  Given given;
  return MakeApp(given, audio)->help();
}

std::string VersionLine() { return std::string(kProgramName) + " " + MORVELIN_VERSION; }

}  // namespace morvelin::cli
