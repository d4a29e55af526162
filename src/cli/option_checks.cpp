#include "cli/option_checks.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <utility>

#include "envelope/conversion_error.h"
#include "envelope/summary_text.h"

namespace morvelin::cli {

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

std::optional<std::pair<double, double>> ReadRange(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<double> low = Number(text.substr(0, colon));
  const std::optional<double> high = Number(text.substr(colon + 1));
  if (!low || !high || *low < 0 || *low > 1 || *high < 0 || *high > 1) return std::nullopt;
  return std::pair(*low, *high);
}

CLI::Validator RangeOfValues() {
  return {[](std::string& text) -> std::string {
            if (ReadRange(text)) return {};
            return envelope::Quoted(text) + " is not LO:HI, two numbers from 0 to 1";
          },
          ""};
}

std::optional<std::pair<double, double>> ReadGateLevels(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::optional<double> open = Number(text.substr(0, colon));
  const std::optional<double> close =
      colon == std::string_view::npos ? open : Number(text.substr(colon + 1));
  if (!open || !close || *open < 0 || *open > 1 || *close < 0 || *close > *open) {
    return std::nullopt;
  }
  return std::pair(*open, *close);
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

std::optional<audio::Band> ReadBand(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<double> low = Number(text.substr(0, colon));
  const std::string_view high_text = text.substr(colon + 1);
  const std::optional<double> high = high_text == "max" ? audio::Band{}.high : Number(high_text);
  if (!low || !high || *low < 0 || *low >= *high) return std::nullopt;
  return audio::Band{*low, *high};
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

CLI::Validator OneOfWords(const std::vector<std::string>& words, CLI::Validator to_value) {
  std::string list;
  for (const std::string& word : words) list += (list.empty() ? "" : ", ") + word;
  return {[known = CLI::IsMember(words, CLI::ignore_case), to_value = std::move(to_value),
           list = std::move(list)](std::string& text) -> std::string {
            if (!known(std::as_const(text)).empty())
              return envelope::Quoted(text) + " is not one of " + list;
            return to_value(text);
          },
          ""};
}

}  // namespace morvelin::cli
