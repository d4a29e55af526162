#include "cli/help_text.h"

#include <algorithm>
#include <array>
#include <vector>

#include "cli/options.h"

namespace morvelin::cli {
namespace {

// The groups of options as a musician goes through them, each with an
// example of its options at work, on a sound the manual page's examples make
// with sox (tests/cli/examples_test.sh runs them).
struct HelpGroup {
  std::string_view name;
  std::string_view example;
};
constexpr std::array<HelpGroup, 5> kHelpGroups = {{
    {kInputGroup, "morvelin-convert --decode --channel 1 --lines 64 -o song.xml song.wav"},
    {kFollowGroup, "morvelin-convert --decode --band 0:150 --follow rms --lines 16 vox.wav"},
    {kLengthGroup, "morvelin-convert --decode --tempo 140 --split 64 -o pad.xml pad.wav"},
    {kShapeGroup, "morvelin-convert --decode --lines 16 --range 0.2:0.8 drum-loop.wav"},
    {kOutputGroup, "morvelin-convert --summary --preview sample.svg -o sample.xml sample.raw"},
}};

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
    "--lines, --tempo, --lpb, --split, --per-line, --band, --follow, --window,\n"
    "--attack, --release, --hold, --db, --gate, --start, --end, --reduce, --invert,\n"
    "--range, --normalize, --polarity and --play-mode are not available.";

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

}  // namespace

std::string HelpDescription(bool audio) {
  return std::string(kDescription) + std::string(audio ? kAudioDescription : kNoAudioDescription);
}

std::string HelpNotes(bool audio) {
  return std::string(audio ? kAudioNotes : "") + std::string(kExitNotes);
}

std::shared_ptr<CLI::Formatter> MakeHelpFormatter() { return std::make_shared<HelpFormatter>(); }

std::string UsageLine() { return "Usage: " + std::string(kProgramName) + " [OPTIONS] INPUT"; }

}  // namespace morvelin::cli
