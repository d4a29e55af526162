#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "envelope/conversion_error.h"
#include "cli/help_text.h"
#include "cli/meant_option.h"
#include "cli/option_checks.h"
#include "envelope/summary_text.h"

namespace morvelin::cli {
namespace {

// What the command line gives, bound to the options as CLI11 parses it.
struct Given {
  std::vector<std::string> inputs;  // one is INPUT; more are refused
  ConvertOptions options;
};

// Adds the audio options: bound and checked in a build with audio; in one
// without, there only to be refused by name, so hidden, unbound (their values
// are not read) and unchecked.
class AudioOptions {
 public:
  AudioOptions(CLI::App& app, bool audio) : app_(app), audio_(audio) {}

  // An option whose value the help calls `value`, listed under `group`:
  // `check` judges the text, which CLI11 then converts into `field` as a
  // `Text`.
  template <typename Text, typename Field>
  CLI::Option* Add(const char* name, Field& field, const char* help, CLI::Validator check,
                   const char* value, std::string_view group) const {
    CLI::Option* option = audio_ ? app_.add_option<Field, Text>(name, field, help)
                                       // A transform, not a check: a choice passes on its value.
                                       ->transform(std::move(check))
                                 : app_.add_option(name, CLI::callback_t{}, help);
    // One text each, whatever the field: CLI11 would have --range's pair
    // take two.
    return option->type_size(1)->type_name(value)->option_text(value)->group(Group(group));
  }

  CLI::Option* AddFlag(const char* name, bool& field, const char* help,
                       std::string_view group) const {
    return app_.add_flag(name, field, help)
        ->disable_flag_override()
        ->option_text(" ")
        ->group(Group(group));
  }

 private:
  std::string Group(std::string_view name) const { return audio_ ? std::string(name) : ""; }

  CLI::App& app_;
  bool audio_;
};

void AddInput(CLI::App& app, std::vector<std::string>& inputs) {
  app.add_option("INPUT", inputs,
                 "the sample or sound file; \"-\" reads standard input;\n"
                 "after \"--\" even \"-o.wav\" is INPUT")
      ->option_text(" ")
      ->group(std::string(kInputGroup));
}

void AddOutputOptions(CLI::App& app, ConvertOptions& options) {
  const std::string group(kOutputGroup);
  app.add_option("-o,--output", options.output,
                 "write to OUTPUT instead of standard output; OUTPUT\n"
                 "is replaced only once the whole document is written;\n"
                 "\"-\" is standard output")
      ->type_name("OUTPUT")
      ->option_text("OUTPUT")
      ->group(group);
  app.add_option("--preview", options.preview,
                 "also draw the envelope as a picture (SVG) to FILE;\n"
                 "with --split one per document: NAME-001.svg, ...")
      ->type_name("FILE")
      ->option_text("FILE")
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

// What INPUT holds: the Input group's options but INPUT itself.
void AddSourceOptions(const AudioOptions& add, ConvertOptions& options) {
  add.AddFlag("--decode", options.decode,
              "INPUT is a sound file: WAV, AIFF, FLAC, Ogg Vorbis,\n"
              "VOC, AU and the other formats libsndfile reads; its\n"
              "channels are averaged",
              kInputGroup);
  add.Add<DecimalText<int>>("--channel", options.channel, "take channel K (from 1) instead",
                            WholeNumberFrom(1, std::numeric_limits<std::int32_t>::max()), "K",
                            kInputGroup);
  add.Add<DecimalText<double>>("--rate", options.rate,
                               "frames per second of undecoded INPUT (default\n"
                               "22050, at most 1000000); a sound file has its own",
                               NumberAbove(0, kHighestByteRate), "HZ", kInputGroup);
}

void AddLengthOptions(const AudioOptions& add, ConvertOptions& options) {
  add.Add<DecimalText<std::int64_t>>("--points", options.points, "exactly N points",
                                     WholeNumberFrom(1, std::numeric_limits<std::int32_t>::max()),
                                     "N", kLengthGroup);
  add.Add<DecimalText<int>>("--lines", options.lines,
                            "the whole sound in one pattern of L lines (1 to\n"
                            "512): L x 256 points",
                            WholeNumberFrom(1, kMostPatternLines), "L", kLengthGroup);
  add.Add<DecimalText<double>>("--tempo", options.tempo,
                               "play in real time at BPM (32 to 999): duration x\n"
                               "BPM x LPB / 60 x 256 points",
                               NumberFrom(32, 999), "BPM", kLengthGroup);
  add.Add<DecimalText<int>>("--lpb", options.lines_per_beat, "lines per beat (1 to 256, default 4)",
                            WholeNumberFrom(1, 256), "LPB", kLengthGroup);
  add.Add<DecimalText<int>>("--split", options.split_lines,
                            "with --tempo: one document per L lines (1 to 512),\n"
                            "written to NAME-001.xml, NAME-002.xml, ... for\n"
                            "-o NAME.xml; once all are in place, the NAME-NNN.xml\n"
                            "beyond the last (of an earlier run) are removed",
                            WholeNumberFrom(1, kMostPatternLines), "L", kLengthGroup);
  add.Add<int>("--per-line", options.points_per_line,
               "with --lines or --tempo: N points a line (1, 2, 4,\n"
               "..., 256; default 256), at times k x 256 / N",
               OneOf<int>({{"1", 1},
                           {"2", 2},
                           {"4", 4},
                           {"8", 8},
                           {"16", 16},
                           {"32", 32},
                           {"64", 64},
                           {"128", 128},
                           {"256", 256}}),
               "N", kLengthGroup);
}

void AddFollowOptions(const AudioOptions& add, ConvertOptions& options) {
  add.Add<BandText>("--band", options.band,
                    "only the band from LO to HI Hz of the sound, before\n"
                    "it is followed or fitted (0:HI low-pass, LO:max\n"
                    "high-pass); the hits stay where they are",
                    BandOfFrequencies(), "LO:HI", kFollowGroup);
  add.Add<audio::Follow>(
      "--follow", options.follow,
      "the amplitude instead of the waveform: the peak\n"
      "of |s| or the RMS of s over a window",
      OneOf<audio::Follow>({{"peak", audio::Follow::kPeak}, {"rms", audio::Follow::kRms}}),
      "peak|rms", kFollowGroup);
  add.Add<DecimalText<double>>("--window", options.window_ms,
                               "the window of --follow (default 10 ms, at most\n"
                               "10000 ms)",
                               NumberAbove(0, kLongestWindowMs), "MS", kFollowGroup);
  const auto smoothing = [&add](const char* name, double& ms, const char* help) {
    add.Add<DecimalText<double>>(name, ms, help, NumberFrom(0, kLongestWindowMs), "MS",
                                 kFollowGroup);
  };
  smoothing("--attack", options.attack_ms,
            "with --follow: the time the level takes to rise\n"
            "63 % of a step (default 0, at once; at most 10000)");
  smoothing("--release", options.release_ms, "the same for falling (default 0, at once)");
  smoothing("--hold", options.hold_ms,
            "how long the level stays before it falls\n"
            "(default 0)");
}

// The level's scale and gate, and the part of the sound converted.
void AddLevelOptions(const AudioOptions& add, ConvertOptions& options) {
  add.Add<DecimalText<double>>("--db", options.db_floor,
                               "with --follow: the level in dB, FLOOR (-120 to -1)\n"
                               "giving 0 and full scale 1: (20 log10(level) -\n"
                               "FLOOR) / -FLOOR",
                               NumberFrom(kLowestFloorDb, -1), "FLOOR", kFollowGroup);
  add.Add<GateText>("--gate", options.gate,
                    "with --follow: 1 while open, 0 while closed; opens\n"
                    "above OPEN, closes below CLOSE (0 to 1, at most\n"
                    "OPEN; default OPEN), on the level after --db and\n"
                    "--normalize; --attack, --release and --hold then\n"
                    "fade it in, out and keep it open",
                    GateLevels(), "OPEN[:CLOSE]", kFollowGroup);
  add.Add<DecimalText<double>>("--start", options.start_seconds,
                               "convert the sound from T seconds on; --lines,\n"
                               "--tempo and --split count from there",
                               NumberFrom(0, kLatestSeconds), "T", kFollowGroup);
  add.Add<DecimalText<double>>("--end", options.end_seconds,
                               "convert the sound up to T seconds (after --start)",
                               NumberAbove(0, kLatestSeconds), "T", kFollowGroup);
}

void AddShapeOptions(const AudioOptions& add, ConvertOptions& options) {
  add.Add<DecimalText<double>>("--reduce", options.reduce,
                               "drop points while the line between the kept ones\n"
                               "passes within TOL (between 0 and 1) of each; the\n"
                               "play mode becomes linear, as only straight lines\n"
                               "between the points keep within TOL",
                               NumberBetween(0, 1), "TOL", kShapeGroup);
  add.AddFlag("--invert", options.invert, "turn the envelope upside down: v becomes 1 - v",
              kShapeGroup);
  add.Add<RangeText>("--range", options.range,
                     "put 0 at LO and 1 at HI (each 0 to 1): v becomes\n"
                     "LO + (HI - LO) x v; LO above HI inverts too",
                     RangeOfValues(), "LO:HI", kShapeGroup);
  add.Add<envelope::Polarity>(
      "--polarity", options.style.polarity, "the envelope's polarity (default bipolar)",
      OneOf<envelope::Polarity>(
          {{"bipolar", envelope::Polarity::kBipolar}, {"unipolar", envelope::Polarity::kUnipolar}}),
      "bipolar|unipolar", kShapeGroup);
  add.Add<envelope::PlayMode>("--play-mode", options.style.play_mode,
                              "how the tracker joins the points\n"
                              "(default curve; linear with --reduce)",
                              OneOf<envelope::PlayMode>({{"curve", envelope::PlayMode::kCurve},
                                                         {"linear", envelope::PlayMode::kLinear},
                                                         {"points", envelope::PlayMode::kPoints}}),
                              "curve|linear|points", kShapeGroup);
}

void AddNormalizeOption(const AudioOptions& add, ConvertOptions& options) {
  add.AddFlag("--normalize", options.normalize,
              "scale the values so the loudest point is 1 (with\n"
              "--follow), or the largest swing about the silence\n"
              "reaches 0 or 1; before --range and --invert",
              kShapeGroup);
}

// The options that only make sense with another, and those that contradict.
void RelateOptions(CLI::App& app) {
  static constexpr std::array<std::pair<const char*, const char*>, 9> kNeeds = {{
      {"--channel", "--decode"},
      {"--lpb", "--tempo"},
      {"--split", "--tempo"},
      {"--window", "--follow"},
      {"--attack", "--follow"},
      {"--release", "--follow"},
      {"--hold", "--follow"},
      {"--db", "--follow"},
      {"--gate", "--follow"},
  }};
  static constexpr std::array<std::pair<const char*, const char*>, 4> kExcludes = {{
      {"--rate", "--decode"},
      {"--points", "--lines"},
      {"--points", "--tempo"},
      {"--lines", "--tempo"},
  }};
  for (const auto& [option, needed] : kNeeds) app.get_option(option)->needs(app.get_option(needed));
  for (const auto& [option, excluded] : kExcludes) {
    app.get_option(option)->excludes(app.get_option(excluded));
  }
}

// Every option of the converter, bound to `given`, which must outlive the
// parser. Without `audio`, the audio options are there (so that they are
// refused by name) but hidden, unbound and unrelated.
std::unique_ptr<CLI::App> MakeApp(Given& given, bool audio) {
  auto app = std::make_unique<CLI::App>(HelpDescription(audio), std::string(kProgramName));
  // CLI11 on Windows reads "/name" as the option "--name", so a path from the
  // drive's root ("/Music/kick.wav") was refused; "/" begins a path there too.
  app->allow_windows_style_options(false);
  app->formatter(MakeHelpFormatter());
  app->get_formatter()->column_width(26);
  app->footer(HelpNotes(audio));

  // CLI11 checks and converts the options in the order they are added, so
  // the first of several faults it reports depends on it.
  AddInput(*app, given.inputs);
  AddOutputOptions(*app, given.options);
  const AudioOptions add(*app, audio);
  AddSourceOptions(add, given.options);
  AddLengthOptions(add, given.options);
  AddFollowOptions(add, given.options);
  AddLevelOptions(add, given.options);
  AddShapeOptions(add, given.options);
  AddNormalizeOption(add, given.options);
  if (audio) RelateOptions(*app);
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
  }
  if (app.count("--per-line") > 0 && !options.lines && !options.tempo) {
    throw UsageError("--per-line needs --lines or --tempo");
  }
  if (app.count("--play-mode") == 0 && options.reduce) {
    // The dropped points lie within the tolerance of straight lines, not of
    // the curves the tracker would draw between the kept ones.
    options.style.play_mode = envelope::PlayMode::kLinear;
  }
  if (options.end_seconds && *options.end_seconds <= options.start_seconds) {
    throw UsageError("--end " + envelope::ShortestNumberText(*options.end_seconds) +
                     " is not after --start " +
                     envelope::ShortestNumberText(options.start_seconds));
  }
  if (options.split_lines && (!options.output || *options.output == "-")) {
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
