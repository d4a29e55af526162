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

namespace morvelin::cli {
namespace {

// Numbers are read in plain decimal, whatever the locale, and whole ones in
// base 10 only ("010" is ten).
std::optional<std::int64_t> WholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> Number(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The shortest text that reads back as `value`, without an exponent where
// that stays short ("1000000", not "1e+06").
std::string Shortest(double value) {
  char text[64];
  auto [end, error] =
      std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed);
  if (error != std::errc()) end = std::to_chars(std::begin(text), std::end(text), value).ptr;
  return {text, end};
}

CLI::Validator WholeNumberFrom(std::int64_t low, std::int64_t high) {
  return {[low, high](std::string& text) -> std::string {
            const std::optional<std::int64_t> value = WholeNumber(text);
            if (value && *value >= low && *value <= high) return {};
            return Quoted(text) + " is not a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high);
          },
          ""};
}

CLI::Validator NumberFrom(double low, double high) {
  return {[low, high](std::string& text) -> std::string {
            const std::optional<double> value = Number(text);
            if (value && *value >= low && *value <= high) return {};
            return Quoted(text) + " is not a number from " + Shortest(low) + " to " +
                   Shortest(high);
          },
          ""};
}

// Both ends left out.
CLI::Validator NumberBetween(double low, double high) {
  return {[low, high](std::string& text) -> std::string {
            const std::optional<double> value = Number(text);
            if (value && *value > low && *value < high) return {};
            return Quoted(text) + " is not a number between " + Shortest(low) + " and " +
                   Shortest(high) + ", both left out";
          },
          ""};
}

// `low` left out, `most` in; no upper end when `most` is infinite.
CLI::Validator NumberAbove(double low, double most = std::numeric_limits<double>::infinity()) {
  return {[low, most](std::string& text) -> std::string {
            const std::optional<double> value = Number(text);
            if (value && *value > low && *value <= most) return {};
            std::string reason = Quoted(text) + " is not a number greater than " + Shortest(low);
            if (!std::isinf(most)) reason += " and at most " + Shortest(most);
            return reason;
          },
          ""};
}

// "LO:HI", each a number from 0 to 1; none for anything else.
std::optional<std::pair<double, double>> Range(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<double> low = Number(text.substr(0, colon));
  const std::optional<double> high = Number(text.substr(colon + 1));
  if (!low || !high || *low < 0 || *low > 1 || *high < 0 || *high > 1) return std::nullopt;
  return std::pair(*low, *high);
}

CLI::Validator RangeOfValues() {
  return {[](std::string& text) -> std::string {
            if (Range(text)) return {};
            return Quoted(text) + " is not LO:HI, two numbers from 0 to 1";
          },
          ""};
}

std::string InLowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// One of `words`, in any case ("RMS", "Curve"), passed on as the word.
CLI::Validator OneOf(std::vector<std::string> words) {
  return {[words = std::move(words)](std::string& text) -> std::string {
            std::string list;
            const std::string lower = InLowerCase(text);
            for (const std::string& word : words) {
              if (lower == word) {
                text = word;
                return {};
              }
              list += (list.empty() ? "" : ", ") + word;
            }
            return Quoted(text) + " is not one of " + list;
          },
          ""};
}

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

// The groups of options as a musician goes through them, each with an
// example of its options at work, on a sound the manual page's examples make
// with sox (tests/cli/examples_test.sh runs them).
struct HelpGroup {
  std::string_view name;
  std::string_view example;
};
constexpr std::array<HelpGroup, 5> kHelpGroups = {{
    {"Input", "morvelin-convert --decode --channel 1 --lines 64 -o song.xml song.wav"},
    {"What to follow", "morvelin-convert --decode --follow rms --release 200 --lines 16 vox.wav"},
    {"How long", "morvelin-convert --decode --tempo 140 --split 64 -o pad.xml pad.wav"},
    {"Shape", "morvelin-convert --decode --lines 16 --range 0.2:0.8 drum-loop.wav"},
    {"Output and help", "morvelin-convert --summary --preview sample.svg -o sample.xml sample.raw"},
}};

constexpr std::string_view kOutputGroup = "Output and help";

// The help: the usage line first, then what the program does, the options
// by group, each with its example, and the notes.
class HelpFormatter final : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string /*name*/,
                        CLI::AppFormatMode /*mode*/) const override {
    std::string help = UsageLine() + "\n" + make_description(app);
    for (const HelpGroup& group : kHelpGroups) {
      const std::vector<const CLI::Option*> options = app->get_options(
          [&group](const CLI::Option* option) { return option->get_group() == group.name; });
      if (options.empty()) continue;
      help += make_group(std::string(group.name), false, options);
      // Without its options (the build without audio) INPUT needs none.
      if (std::ranges::any_of(options, &CLI::Option::nonpositional)) {
        help += "  e.g. " + std::string(group.example) + "\n";
      }
    }
    return help + "\n" + make_footer(app);
  }
};

constexpr std::string_view kDescription =
    "Writes a Renoise 2.7.2 automation envelope for INPUT as XML. By default every\n"
    "byte of INPUT becomes one point whose value is the byte divided by 255.";

constexpr std::string_view kAudioDescription =
    "\n\n"
    "With --decode, INPUT is read as a sound; the fitting options make an envelope\n"
    "that fits a pattern (256 points a line, 512 lines at most) or the song's tempo.";

// Names every option the build without audio refuses: its help lists none of
// them, so this is where a user learns which they are.
constexpr std::string_view kNoAudioDescription =
    "\n\n"
    "This build has no audio support: --decode, --channel, --rate, --points,\n"
    "--lines, --tempo, --lpb, --split, --per-line, --follow, --window, --attack,\n"
    "--release, --hold, --reduce, --invert, --range, --polarity and --play-mode\n"
    "are not available.";

constexpr std::string_view kAudioNotes =
    "Values: undecoded bytes give byte / 255; integer sound encodings give 0 for\n"
    "their lowest code and 1 for their highest (an 8-bit byte b: b / 255); float\n"
    "encodings give (s + 1) / 2 of the sample s, held to [0, 1]; --follow gives 0\n"
    "for silence (a zero sample, or byte 128 undecoded) and 1 for full scale. Such\n"
    "values are written as the shortest text that reads back as the same 32-bit\n"
    "float.\n"
    "\n";

constexpr std::string_view kExitNotes =
    "Exit status: 0 on success, 1 when the conversion or a write fails,\n"
    "2 when the command line is wrong.";

// Every option of the converter, bound to `texts`. Without `audio`, the
// audio options are there (so that they are refused by name) but hidden,
// unchecked and unrelated.
std::unique_ptr<CLI::App> MakeApp(OptionTexts& texts, bool audio) {
  auto app = std::make_unique<CLI::App>(
      std::string(kDescription) + std::string(audio ? kAudioDescription : kNoAudioDescription),
      std::string(kProgramName));
  // CLI11 on Windows reads "/name" as the option "--name", so a path from the
  // drive's root ("/Music/kick.wav") was refused; "/" begins a path there too.
  app->allow_windows_style_options(false);
  app->formatter(std::make_shared<HelpFormatter>());
  app->get_formatter()->column_width(26);
  app->footer(std::string(audio ? kAudioNotes : "") + std::string(kExitNotes));

  app->add_option("INPUT", texts.inputs,
                  "the sample or sound file; \"-\" reads standard input;\n"
                  "after \"--\" even \"-o.wav\" is INPUT")
      ->option_text(" ")
      ->group("Input");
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
                            ->group(group("Input"));
  CLI::Option* channel =
      audio_option("--channel", texts.channel, "take channel K (from 1) instead",
                   WholeNumberFrom(1, std::numeric_limits<std::int32_t>::max()), "K", "Input");
  CLI::Option* rate = audio_option("--rate", texts.rate,
                                   "frames per second of undecoded INPUT (default\n"
                                   "22050, at most 1000000); a sound file has its own",
                                   NumberAbove(0, kHighestByteRate), "HZ", "Input");

  CLI::Option* points =
      audio_option("--points", texts.points, "exactly N points",
                   WholeNumberFrom(1, std::numeric_limits<std::int32_t>::max()), "N", "How long");
  CLI::Option* lines = audio_option("--lines", texts.lines,
                                    "the whole sound in one pattern of L lines (1 to\n"
                                    "512): L x 256 points",
                                    WholeNumberFrom(1, kMostPatternLines), "L", "How long");
  CLI::Option* tempo = audio_option("--tempo", texts.tempo,
                                    "play in real time at BPM (32 to 999): duration x\n"
                                    "BPM x LPB / 60 x 256 points",
                                    NumberFrom(32, 999), "BPM", "How long");
  CLI::Option* lines_per_beat =
      audio_option("--lpb", texts.lines_per_beat, "lines per beat (1 to 256, default 4)",
                   WholeNumberFrom(1, 256), "LPB", "How long");
  CLI::Option* split = audio_option("--split", texts.split,
                                    "with --tempo: one document per L lines (1 to 512),\n"
                                    "written to NAME-001.xml, NAME-002.xml, ... for\n"
                                    "-o NAME.xml; once all are in place, the NAME-NNN.xml\n"
                                    "beyond the last (of an earlier run) are removed",
                                    WholeNumberFrom(1, kMostPatternLines), "L", "How long");

  audio_option("--per-line", texts.per_line,
               "with --lines or --tempo: N points a line (1, 2, 4,\n"
               "..., 256; default 256), at times k x 256 / N",
               OneOf({"1", "2", "4", "8", "16", "32", "64", "128", "256"}), "N", "How long");

  CLI::Option* follow = audio_option("--follow", texts.follow,
                                     "the amplitude instead of the waveform: the peak\n"
                                     "of |s| or the RMS of s over a window",
                                     OneOf({"peak", "rms"}), "peak|rms", "What to follow");
  CLI::Option* window = audio_option("--window", texts.window,
                                     "the window of --follow (default 10 ms, at most\n"
                                     "10000 ms)",
                                     NumberAbove(0, kLongestWindowMs), "MS", "What to follow");
  const auto smoothing = [&](const char* name, std::string& text, const char* help) {
    return audio_option(name, text, help, NumberFrom(0, kLongestWindowMs), "MS", "What to follow");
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
               NumberBetween(0, 1), "TOL", "Shape");
  app->add_flag("--invert", texts.invert, "turn the envelope upside down: v becomes 1 - v")
      ->disable_flag_override()
      ->option_text(" ")
      ->group(group("Shape"));
  audio_option("--range", texts.range,
               "put 0 at LO and 1 at HI (each 0 to 1): v becomes\n"
               "LO + (HI - LO) x v; LO above HI inverts too",
               RangeOfValues(), "LO:HI", "Shape");
  audio_option("--polarity", texts.polarity, "the envelope's polarity (default bipolar)",
               OneOf({"bipolar", "unipolar"}), "bipolar|unipolar", "Shape");
  audio_option("--play-mode", texts.play_mode,
               "how the tracker joins the points\n"
               "(default curve; linear with --reduce)",
               OneOf({"curve", "linear", "points"}), "curve|linear|points", "Shape");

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

// The edits (a letter added, dropped, changed, or two swapped) that turn
// `from` into `to`.
std::size_t EditDistance(std::string_view from, std::string_view to) {
  std::vector<std::vector<std::size_t>> d(from.size() + 1, std::vector<std::size_t>(to.size() + 1));
  for (std::size_t i = 0; i <= from.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= to.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    for (std::size_t j = 1; j <= to.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[from.size()][to.size()];
}

// The option a musician most likely meant by `argument`: one called as
// other programs call it ("--bpm"), or one misspelt by an edit or two.
std::optional<std::string> MeantOption(const CLI::App& app, std::string_view argument) {
  if (!argument.starts_with("--")) return std::nullopt;
  const std::string name = InLowerCase(argument.substr(2, argument.find('=') - 2));
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kOtherNames = {{
      {"bpm", "tempo"},
      {"lines-per-beat", "lpb"},
      {"length", "lines"},
      {"out", "output"},
      {"mode", "play-mode"},
      {"playmode", "play-mode"},
      {"picture", "preview"},
  }};
  std::optional<std::string> best;
  std::size_t best_distance = 3;  // more edits than two is another word
  const auto consider = [&](std::string_view candidate, std::string_view meant) {
    const std::size_t distance = EditDistance(name, candidate);
    if (distance < best_distance) {
      best_distance = distance;
      best = "--" + std::string(meant);
    }
  };
  const auto taken = [&app](std::string_view option) {
    const CLI::Option* found = app.get_option_no_throw("--" + std::string(option));
    return found != nullptr && !found->get_group().empty();  // not hidden by this build
  };
  for (const auto& [other, meant] : kOtherNames) {
    if (taken(meant)) consider(other, meant);
  }
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& long_name : option->get_lnames()) {
      if (taken(long_name)) consider(long_name, long_name);
    }
  }
  return best;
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

std::string SettingsText(const ConvertOptions& options) {
  if (!options.WantsAudio()) return "every byte a point: byte / 255";
  std::vector<std::string> parts;
  if (options.decode) {
    parts.push_back(options.channel ? "decoded, channel " + std::to_string(*options.channel)
                                    : "decoded");
  } else {
    parts.push_back("bytes at " + Shortest(options.rate) + " Hz");
  }
  if (options.follow) {
    parts.push_back(std::string("follow ") + (*options.follow == Follow::kPeak ? "peak" : "rms") +
                    ", window " + Shortest(options.window_ms) + " ms");
    for (const auto& [name, ms] :
         {std::pair{"attack", options.attack_ms}, std::pair{"release", options.release_ms},
          std::pair{"hold", options.hold_ms}}) {
      if (ms > 0) parts.push_back(std::string(name) + " " + Shortest(ms) + " ms");
    }
  }
  if (options.points) parts.push_back(std::to_string(*options.points) + " points");
  if (options.lines) parts.push_back(std::to_string(*options.lines) + " lines");
  if (options.tempo) {
    parts.push_back(Shortest(*options.tempo) + " BPM, " + std::to_string(options.lines_per_beat) +
                    " LPB");
  }
  if (options.split_lines) parts.push_back(std::to_string(*options.split_lines) + " lines a part");
  if (options.points_per_line != kPointsPerLine) {
    parts.push_back(std::to_string(options.points_per_line) +
                    (options.points_per_line == 1 ? " point a line" : " points a line"));
  }
  if (options.invert) parts.push_back("inverted");
  if (options.range) {
    parts.push_back("range " + Shortest(options.range->first) + ":" +
                    Shortest(options.range->second));
  }
  if (options.reduce) parts.push_back("reduced within " + Shortest(*options.reduce));
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

std::string UsageLine() { return "Usage: " + std::string(kProgramName) + " [OPTIONS] INPUT"; }

std::string HelpText(bool audio) {
  OptionTexts texts;
  return MakeApp(texts, audio)->help();
}

std::string VersionLine() { return std::string(kProgramName) + " " + MORVELIN_VERSION; }

}  // namespace morvelin::cli
