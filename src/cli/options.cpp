#include "options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "conversion_error.h"
#include "help_text.h"
#include "meant_option.h"
#include "option_checks.h"

namespace morvelin::cli {
namespace {

// The option texts as given; read into ConvertOptions once they are valid.
struct OptionTexts {
  std::vector<std::string> inputs;
  std::string output;
  std::string preview;
  bool summary = false;
  bool quiet = false;
  bool decode = false;
  bool invert = false;
  std::string channel, rate, points, lines, tempo, lines_per_beat, split, per_line, follow, window,
      attack, release, hold, reduce, range, polarity, play_mode;
};

// Every option of the converter, bound to `texts`. Without `audio`, the
// audio options are there (so that they are refused by name) but hidden,
// unchecked and unrelated.
std::unique_ptr<CLI::App> MakeApp(OptionTexts& texts, bool audio) {
  auto app = std::make_unique<CLI::App>(HelpDescription(audio), std::string(kProgramName));
  // CLI11 on Windows reads "/name" as the option "--name", so a path from the
  // drive's root ("/Music/kick.wav") was refused; "/" begins a path there too.
  app->allow_windows_style_options(false);
  app->formatter(MakeHelpFormatter());
  app->get_formatter()->column_width(26);
  app->footer(HelpNotes(audio));

  app->add_option("INPUT", texts.inputs,
                  "the sample or sound file; \"-\" reads standard input;\n"
                  "after \"--\" even \"-o.wav\" is INPUT")
      ->option_text(" ")
      ->group(std::string(kInputGroup));
  app->add_option("-o,--output", texts.output,
                  "write to OUTPUT instead of standard output; OUTPUT\n"
                  "is replaced only once the whole document is written;\n"
                  "\"-\" is standard output")
      ->type_name("OUTPUT")
      ->option_text("OUTPUT")
      ->group(std::string(kOutputGroup));
  app->add_option("--preview", texts.preview,
                  "also draw the envelope as a picture (SVG) to FILE;\n"
                  "with --split one per document: NAME-001.svg, ...")
      ->type_name("FILE")
      ->option_text("FILE")
      ->group(std::string(kOutputGroup));
  app->add_flag("-q,--quiet", texts.quiet, "no progress line and no warnings on standard error")
      ->disable_flag_override()
      ->group(std::string(kOutputGroup));
  app->add_flag("--summary", texts.summary,
                "tell the point count and the time taken on standard\nerror")
      ->disable_flag_override()
      ->group(std::string(kOutputGroup));
  app->set_help_flag("-h,--help", "print this help and exit")->group(std::string(kOutputGroup));
  app->set_version_flag("--version", VersionLine(), "print the version and exit")
      ->group(std::string(kOutputGroup));

  const auto group = [audio](std::string_view name) { return audio ? std::string(name) : ""; };
  // An audio option whose value the help calls `value`, listed under `section`.
  const auto audio_option = [&](const char* name, std::string& text, const char* help,
                                const CLI::Validator& validator, const char* value,
                                std::string_view section) {
    CLI::Option* option = app->add_option(name, text, help);
    // A transform, not a check: OneOf passes on the word it recognised.
    if (audio) option->transform(validator);
    return option->type_name(value)->option_text(value)->group(group(section));
  };
  CLI::Option* decode = app->add_flag("--decode", texts.decode,
                                      "INPUT is a sound file: WAV, AIFF, FLAC, Ogg Vorbis,\n"
                                      "VOC, AU and the other formats libsndfile reads; its\n"
                                      "channels are averaged")
                            ->disable_flag_override()
                            ->option_text(" ")
                            ->group(group(kInputGroup));
  CLI::Option* channel =
      audio_option("--channel", texts.channel, "take channel K (from 1) instead",
                   WholeNumberFrom(1, std::numeric_limits<std::int32_t>::max()), "K", kInputGroup);
  CLI::Option* rate = audio_option("--rate", texts.rate,
                                   "frames per second of undecoded INPUT (default\n"
                                   "22050, at most 1000000); a sound file has its own",
                                   NumberAbove(0, kHighestByteRate), "HZ", kInputGroup);

  CLI::Option* points =
      audio_option("--points", texts.points, "exactly N points",
                   WholeNumberFrom(1, std::numeric_limits<std::int32_t>::max()), "N", kLengthGroup);
  CLI::Option* lines = audio_option("--lines", texts.lines,
                                    "the whole sound in one pattern of L lines (1 to\n"
                                    "512): L x 256 points",
                                    WholeNumberFrom(1, kMostPatternLines), "L", kLengthGroup);
  CLI::Option* tempo = audio_option("--tempo", texts.tempo,
                                    "play in real time at BPM (32 to 999): duration x\n"
                                    "BPM x LPB / 60 x 256 points",
                                    NumberFrom(32, 999), "BPM", kLengthGroup);
  CLI::Option* lines_per_beat =
      audio_option("--lpb", texts.lines_per_beat, "lines per beat (1 to 256, default 4)",
                   WholeNumberFrom(1, 256), "LPB", kLengthGroup);
  CLI::Option* split = audio_option("--split", texts.split,
                                    "with --tempo: one document per L lines (1 to 512),\n"
                                    "written to NAME-001.xml, NAME-002.xml, ... for\n"
                                    "-o NAME.xml; once all are in place, the NAME-NNN.xml\n"
                                    "beyond the last (of an earlier run) are removed",
                                    WholeNumberFrom(1, kMostPatternLines), "L", kLengthGroup);

  audio_option("--per-line", texts.per_line,
               "with --lines or --tempo: N points a line (1, 2, 4,\n"
               "..., 256; default 256), at times k x 256 / N",
               OneOf({"1", "2", "4", "8", "16", "32", "64", "128", "256"}), "N", kLengthGroup);

  CLI::Option* follow = audio_option("--follow", texts.follow,
                                     "the amplitude instead of the waveform: the peak\n"
                                     "of |s| or the RMS of s over a window",
                                     OneOf({"peak", "rms"}), "peak|rms", kFollowGroup);
  CLI::Option* window = audio_option("--window", texts.window,
                                     "the window of --follow (default 10 ms, at most\n"
                                     "10000 ms)",
                                     NumberAbove(0, kLongestWindowMs), "MS", kFollowGroup);
  const auto smoothing = [&](const char* name, std::string& text, const char* help) {
    return audio_option(name, text, help, NumberFrom(0, kLongestWindowMs), "MS", kFollowGroup);
  };
  CLI::Option* attack = smoothing("--attack", texts.attack,
                                  "with --follow: the time the level takes to rise\n"
                                  "63 % of a step (default 0, at once; at most 10000)");
  CLI::Option* release =
      smoothing("--release", texts.release, "the same for falling (default 0, at once)");
  CLI::Option* hold = smoothing("--hold", texts.hold,
                                "how long the level stays before it falls\n"
                                "(default 0)");
  audio_option("--reduce", texts.reduce,
               "drop points while the line between the kept ones\n"
               "passes within TOL (between 0 and 1) of each; the\n"
               "play mode becomes linear, as only straight lines\n"
               "between the points keep within TOL",
               NumberBetween(0, 1), "TOL", kShapeGroup);
  app->add_flag("--invert", texts.invert, "turn the envelope upside down: v becomes 1 - v")
      ->disable_flag_override()
      ->option_text(" ")
      ->group(group(kShapeGroup));
  audio_option("--range", texts.range,
               "put 0 at LO and 1 at HI (each 0 to 1): v becomes\n"
               "LO + (HI - LO) x v; LO above HI inverts too",
               RangeOfValues(), "LO:HI", kShapeGroup);
  audio_option("--polarity", texts.polarity, "the envelope's polarity (default bipolar)",
               OneOf({"bipolar", "unipolar"}), "bipolar|unipolar", kShapeGroup);
  audio_option("--play-mode", texts.play_mode,
               "how the tracker joins the points\n"
               "(default curve; linear with --reduce)",
               OneOf({"curve", "linear", "points"}), "curve|linear|points", kShapeGroup);

  if (audio) {
    channel->needs(decode);
    rate->excludes(decode);
    points->excludes(lines, tempo);
    lines->excludes(tempo);
    lines_per_beat->needs(tempo);
    split->needs(tempo);
    window->needs(follow);
    attack->needs(follow);
    release->needs(follow);
    hold->needs(follow);
  }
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

ConvertOptions ReadOptions(const CLI::App& app, const OptionTexts& texts) {
  ConvertOptions options;
  if (texts.inputs.empty()) throw UsageError("no INPUT given");
  if (texts.inputs.size() > 1) throw UsageError("more than one input: " + Quoted(texts.inputs[1]));
  options.input = texts.inputs.front();
  if (app.count("--output") > 0) {
    if (texts.output.empty()) throw UsageError("--output: empty value");
    options.output = texts.output;
  }
  if (app.count("--preview") > 0) {
    if (texts.preview.empty()) throw UsageError("--preview: empty value");
    if (texts.preview == "-") {
      throw UsageError("--preview writes a file, not standard output: give --preview NAME.svg");
    }
    if (texts.preview == options.output) {
      throw UsageError("--preview and --output name the same file: " + Quoted(texts.preview));
    }
    options.preview = texts.preview;
  }
  options.summary = texts.summary;
  options.quiet = texts.quiet;
  options.decode = texts.decode;
  const auto given = [&app](const char* name) { return app.count(name) > 0; };
  if (given("--channel")) options.channel = static_cast<int>(*WholeNumber(texts.channel));
  if (given("--rate")) options.rate = *Number(texts.rate);
  if (given("--points")) options.points = *WholeNumber(texts.points);
  if (given("--lines")) options.lines = static_cast<int>(*WholeNumber(texts.lines));
  if (given("--tempo")) options.tempo = *Number(texts.tempo);
  if (given("--lpb")) options.lines_per_beat = static_cast<int>(*WholeNumber(texts.lines_per_beat));
  if (given("--split")) options.split_lines = static_cast<int>(*WholeNumber(texts.split));
  if (given("--per-line")) {
    if (!options.lines && !options.tempo) throw UsageError("--per-line needs --lines or --tempo");
    options.points_per_line = static_cast<int>(*WholeNumber(texts.per_line));
  }
  if (given("--follow")) options.follow = texts.follow == "peak" ? Follow::kPeak : Follow::kRms;
  if (given("--window")) options.window_ms = *Number(texts.window);
  if (given("--attack")) options.attack_ms = *Number(texts.attack);
  if (given("--release")) options.release_ms = *Number(texts.release);
  if (given("--hold")) options.hold_ms = *Number(texts.hold);
  if (given("--reduce")) options.reduce = *Number(texts.reduce);
  options.invert = texts.invert;
  if (given("--range")) options.range = Range(texts.range);
  if (given("--polarity")) {
    options.style.polarity =
        texts.polarity == "unipolar" ? Polarity::kUnipolar : Polarity::kBipolar;
  }
  if (given("--play-mode")) {
    options.style.play_mode = texts.play_mode == "points"   ? PlayMode::kPoints
                              : texts.play_mode == "linear" ? PlayMode::kLinear
                                                            : PlayMode::kCurve;
  } else if (options.reduce) {
    // The dropped points lie within the tolerance of straight lines, not of
    // the curves the tracker would draw between the kept ones.
    options.style.play_mode = PlayMode::kLinear;
  }
  if (options.split_lines && (!options.output || *options.output == "-")) {
    throw UsageError("--split writes one file per pattern, not standard output: give -o NAME.xml");
  }
  return options;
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
  OptionTexts texts;
  const std::unique_ptr<CLI::App> app = MakeApp(texts, audio);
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
  return {Action::kConvert, ReadOptions(*app, texts)};
}

std::string HelpText(bool audio) {
  OptionTexts texts;
  return MakeApp(texts, audio)->help();
}

std::string VersionLine() { return std::string(kProgramName) + " " + MORVELIN_VERSION; }

}  // namespace morvelin::cli
