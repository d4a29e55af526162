#include "cli/option_checks.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "envelope/conversion_error.h"
#include "envelope/summary_text.h"

namespace morvelin::cli {
namespace {

using stages::Number;
using stages::ReadBand;
using stages::ReadGateLevels;
using stages::ReadRange;
using stages::WholeNumber;

CLI::Validator WholeNumberFrom(std::int64_t low, std::int64_t high) {
  return {[low, high](std::string& text) -> std::string {
            const std::optional<std::int64_t> value = WholeNumber(text);
            if (value && *value >= low && *value <= high) return {};
            return envelope::Quoted(text) + " is not a whole number from " + std::to_string(low) +
                   " to " + std::to_string(high);
          },
          ""};
}

CLI::Validator NumberFrom(double low, double high) {
  return {[low, high](std::string& text) -> std::string {
            const std::optional<double> value = Number(text);
            if (value && *value >= low && *value <= high) return {};
            return envelope::Quoted(text) + " is not a number from " +
                   envelope::ShortestNumberText(low) + " to " + envelope::ShortestNumberText(high);
          },
          ""};
}

CLI::Validator NumberBetween(double low, double high) {
  return {[low, high](std::string& text) -> std::string {
            const std::optional<double> value = Number(text);
            if (value && *value > low && *value < high) return {};
            return envelope::Quoted(text) + " is not a number between " +
                   envelope::ShortestNumberText(low) + " and " +
                   envelope::ShortestNumberText(high) + ", both left out";
          },
          ""};
}

CLI::Validator NumberAbove(double low, double most) {
  return {[low, most](std::string& text) -> std::string {
            const std::optional<double> value = Number(text);
            if (value && *value > low && *value <= most) return {};
            std::string reason = envelope::Quoted(text) + " is not a number greater than " +
                                 envelope::ShortestNumberText(low);
            if (!std::isinf(most)) reason += " and at most " + envelope::ShortestNumberText(most);
            return reason;
          },
          ""};
}

CLI::Validator RangeOfValues() {
  return {[](std::string& text) -> std::string {
            if (ReadRange(text)) return {};
            return envelope::Quoted(text) + " is not LO:HI, two numbers from 0 to 1";
          },
          ""};
}

CLI::Validator GateLevels() {
  return {[](std::string& text) -> std::string {
            if (ReadGateLevels(text)) return {};
            // Two levels that would make a range: the only fault is their order.
            if (ReadRange(text)) {
              return envelope::Quoted(text) +
                     " closes above where it opens: CLOSE must be at most OPEN";
            }
            return envelope::Quoted(text) + " is not OPEN[:CLOSE], levels from 0 to 1";
          },
          ""};
}

CLI::Validator BandOfFrequencies() {
  return {[](std::string& text) -> std::string {
            if (ReadBand(text)) return {};
            const std::size_t colon = text.find(':');
            const std::optional<double> low = Number(std::string_view(text).substr(0, colon));
            const std::optional<double> high =
                colon == std::string::npos ? std::nullopt
                                           : Number(std::string_view(text).substr(colon + 1));
            if (low && *low < 0) return envelope::Quoted(text) + ": LO is below 0 Hz";
            if (low && high && *low >= *high)
              return envelope::Quoted(text) + ": LO is not below HI";
            return envelope::Quoted(text) + " is not LO:HI, two frequencies in Hz (HI may be max)";
          },
          ""};
}

CLI::Validator OneOfWords(const std::vector<std::string>& words) {
  std::string list;
  for (const std::string& word : words) list += (list.empty() ? "" : ", ") + word;
  return {[known = CLI::IsMember(words, CLI::ignore_case),
           list = std::move(list)](std::string& text) -> std::string {
            if (!known(std::as_const(text)).empty())
              return envelope::Quoted(text) + " is not one of " + list;
            return {};
          },
          ""};
}

// A time: `number`'s milliseconds, or a note value.
CLI::Validator TimeOrNote(CLI::Validator number) {
  return {[number = std::move(number)](std::string& text) -> std::string {
            if (stages::ReadNoteValue(text)) return {};
            std::string reason = number(text);
            if (reason.empty()) return {};
            return reason + " (ms), nor a note value: 1/N (N 1, 2, 4, ... 64) with . or t, or Kl";
          },
          ""};
}

}  // namespace

CLI::Validator ValidatorFor(const stages::ValueKind& kind) {
  using Form = stages::ValueKind::Form;
  switch (kind.form) {
    case Form::kWhole:
      return WholeNumberFrom(static_cast<std::int64_t>(kind.low),
                             static_cast<std::int64_t>(kind.high));
    case Form::kFrom:
      return kind.or_note ? TimeOrNote(NumberFrom(kind.low, kind.high))
                          : NumberFrom(kind.low, kind.high);
    case Form::kBetween:
      return NumberBetween(kind.low, kind.high);
    case Form::kAbove:
      return kind.or_note ? TimeOrNote(NumberAbove(kind.low, kind.high))
                          : NumberAbove(kind.low, kind.high);
    case Form::kWords:
      return OneOfWords(kind.words);
    case Form::kRange:
      return RangeOfValues();
    case Form::kGateLevels:
      return GateLevels();
    case Form::kBand:
      return BandOfFrequencies();
  }
  return {};
}

}  // namespace morvelin::cli
