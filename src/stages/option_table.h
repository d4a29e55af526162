#pragma once

// How a stage declares its options: their names, what they take, their
// help, and how they relate to other options, apart from any parser. The
// converter's command line reads them through CLI11, and the fuzzer draws
// them from its input.

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/band.h"

namespace morvelin::stages {

// The groups of options as a musician goes through them: the help lists them
// in this order, and a picture's caption too.
inline constexpr std::string_view kInputGroup = "Input";
inline constexpr std::string_view kFollowGroup = "What to follow";
inline constexpr std::string_view kLengthGroup = "How long";
inline constexpr std::string_view kShapeGroup = "Shape";
inline constexpr std::string_view kOutputGroup = "Output and help";
inline constexpr std::array<std::string_view, 4> kStageGroups = {kInputGroup, kFollowGroup,
                                                                 kLengthGroup, kShapeGroup};

// Numbers are read in plain decimal, whatever the locale, and whole ones in
// base 10 only ("010" is ten).
std::optional<std::int64_t> WholeNumber(std::string_view text);
std::optional<double> Number(std::string_view text);
// "LO:HI", each a number from 0 to 1; none for anything else.
std::optional<std::pair<double, double>> ReadRange(std::string_view text);
// "OPEN" or "OPEN:CLOSE", each a number from 0 to 1, CLOSE at most OPEN, as
// the pair (OPEN, CLOSE); CLOSE is OPEN where not given. None for anything
// else.
std::optional<std::pair<double, double>> ReadGateLevels(std::string_view text);
// "LO:HI" in Hz, 0 <= LO < HI, HI a number or "max" (no top); none for
// anything else.
std::optional<audio::Band> ReadBand(std::string_view text);

// A length at the song's tempo: "1/N", N a power of two from 1 to 64 (1/4
// is a beat), then "." for dotted (1.5 times as long) or "t" for a triplet
// (2/3 as long); or "Kl", K lines (a whole number from 1 to 512) at its LPB.
struct NoteValue {
  std::string text;  // as given
  double beats = 0;  // of a note; 0 for lines
  int lines = 0;

  // Its length in milliseconds at `tempo` beats a minute and
  // `lines_per_beat`.
  double Milliseconds(double tempo, int lines_per_beat) const;

  friend bool operator==(const NoteValue&, const NoteValue&) = default;
};
std::optional<NoteValue> ReadNoteValue(std::string_view text);

// The texts an option takes.
struct ValueKind {
  enum class Form {
    kWhole,       // a whole number from low to high
    kFrom,        // a number from low to high
    kBetween,     // a number between low and high, both left out
    kAbove,       // a number above low, at most high (infinity: no top)
    kWords,       // one of words, in any case
    kRange,       // ReadRange's
    kGateLevels,  // ReadGateLevels'
    kBand,        // ReadBand's
  };
  Form form;
  double low = 0;
  double high = 0;
  std::vector<std::string> words;
  // With kFrom or kAbove: a note value too (ReadNoteValue's), to be read
  // at the tempo once every option is known.
  bool or_note = false;
};

ValueKind WholeFrom(std::int64_t low, std::int64_t high);
ValueKind NumberFrom(double low, double high);
ValueKind NumberBetween(double low, double high);
ValueKind NumberAbove(double low, double most = std::numeric_limits<double>::infinity());
// Milliseconds as NumberFrom or NumberAbove take them, or a note value.
ValueKind TimeFrom(double low, double high);
ValueKind TimeAbove(double low, double most);

// How an option reads in the help.
struct OptionText {
  const char* names;  // "--lines", or "-o,--output"
  const char* value;  // what the help calls its value: "L"; none for a flag
  const char* help;
  std::string_view group;
};

// Where a stage declares its options. Every option is known to the table by
// its long name ("--lines").
class OptionTable {
 public:
  virtual ~OptionTable() = default;

  // An option that takes one of `kind`'s texts; `store` is given only such
  // a text, and puts its value into the stage's field.
  virtual void Value(const OptionText& text, const ValueKind& kind,
                     std::function<void(std::string_view)> store) = 0;
  virtual void Flag(const OptionText& text, bool& field) = 0;
  // `option` makes sense only with `needed`.
  virtual void Needs(const char* option, const char* needed) = 0;
  // `option` and `other` contradict each other.
  virtual void Excludes(const char* option, const char* other) = 0;
};

// A command line that asks for nothing sensible; the message says why, without
// the program name.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// Which options a command line gave, for the checks that look at several.
class GivenOptions {
 public:
  virtual ~GivenOptions() = default;
  virtual bool Has(const char* option) const = 0;
};

namespace detail {
template <typename T>
T Read(std::string_view text) {
  if constexpr (std::is_floating_point_v<T>) {
    return *Number(text);
  } else {
    return static_cast<T>(*WholeNumber(text));
  }
}
}  // namespace detail

// A number of `field`'s type, or of the type it holds if optional.
template <typename T>
void AddNumber(OptionTable& table, const OptionText& text, const ValueKind& kind, T& field) {
  table.Value(text, kind, [&field](std::string_view value) { field = detail::Read<T>(value); });
}
template <typename T>
void AddNumber(OptionTable& table, const OptionText& text, const ValueKind& kind,
               std::optional<T>& field) {
  table.Value(text, kind, [&field](std::string_view value) { field = detail::Read<T>(value); });
}

// A time of `kind` (TimeFrom's or TimeAbove's): milliseconds into `ms`, or a
// note value into `note`, which the stage turns into `ms` in its Finish.
void AddTime(OptionTable& table, const OptionText& text, const ValueKind& kind, double& ms,
             std::optional<NoteValue>& note);

// A pair or a band, read as `kind` reads it.
void AddRange(OptionTable& table, const OptionText& text,
              std::optional<std::pair<double, double>>& field);
void AddGateLevels(OptionTable& table, const OptionText& text,
                   std::optional<std::pair<double, double>>& field);
void AddBand(OptionTable& table, const OptionText& text, std::optional<audio::Band>& field);

// Whether two words are the same, in any case of their ASCII letters.
bool SameWord(std::string_view a, std::string_view b);

// One of the words of `choices`, in any case ("RMS", "Curve"), as its value.
template <typename Field, typename T>
void AddChoice(OptionTable& table, const OptionText& text, Field& field,
               std::vector<std::pair<std::string, T>> choices) {
  ValueKind kind{.form = ValueKind::Form::kWords};
  for (const auto& choice : choices) kind.words.push_back(choice.first);
  table.Value(text, kind, [&field, choices = std::move(choices)](std::string_view value) {
    for (const auto& [word, chosen] : choices) {
      if (SameWord(word, value)) field = chosen;
    }
  });
}

}  // namespace morvelin::stages
