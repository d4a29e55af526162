#include "cli/help_text.h"

#include <algorithm>
#include <array>
#include <vector>

#include "cli/options.h"
#include "stages/option_table.h"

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
    {stages::kInputGroup, "morvelin-convert --decode --channel 1 --lines 64 -o song.xml song.wav"},
    {stages::kFollowGroup,
     "morvelin-convert --decode --band 0:150 --follow rms --lines 16 vox.wav"},
    {stages::kLengthGroup, "morvelin-convert --decode --tempo 140 --split 64 -o pad.xml pad.wav"},
    {stages::kShapeGroup, "morvelin-convert --decode --lines 16 --range 0.2:0.8 drum-loop.wav"},
    {stages::kOutputGroup,
     "morvelin-convert --summary --preview sample.svg -o sample.xml sample.raw"},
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

// The sentence that names every option the build without audio refuses,
// wrapped as the rest of the help: its help lists none of them, so this is
// where a user learns which they are.
std::string NoAudioDescription(const std::vector<std::string>& unavailable) {
  std::vector<std::string> words = {"This", "build", "has", "no", "audio", "support:"};
  for (std::size_t i = 0; i < unavailable.size(); ++i) {
    const bool last = i + 1 == unavailable.size();
    if (last && i > 0) words.emplace_back("and");
    words.push_back(unavailable[i] + (last || i + 2 == unavailable.size() ? "" : ","));
  }
  // Kept on one line, where a reader (and a script) finds the sentence's end.
  words.emplace_back("are not available.");
  std::string text = "\n\n";
  std::size_t line = 0;
  for (const std::string& word : words) {
    if (line > 0 && line + 1 + word.size() > 80) {
      text += "\n";
      line = 0;
    } else if (line > 0) {
      text += " ";
      ++line;
    }
    text += word;
    line += word.size();
  }
  return text;
}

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

std::string HelpDescription(bool audio, const std::vector<std::string>& unavailable) {
  return std::string(kDescription) +
         (audio ? std::string(kAudioDescription) : NoAudioDescription(unavailable));
}

std::string HelpNotes(bool audio) {
  return std::string(audio ? kAudioNotes : "") + std::string(kExitNotes);
}

std::shared_ptr<CLI::Formatter> MakeHelpFormatter() { return std::make_shared<HelpFormatter>(); }

std::string UsageLine() { return "Usage: " + std::string(kProgramName) + " [OPTIONS] INPUT"; }

}  // namespace morvelin::cli
