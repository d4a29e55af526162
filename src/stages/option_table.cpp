#include "stages/option_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace morvelin::stages {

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

std::optional<std::pair<double, double>> ReadRange(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<double> low = Number(text.substr(0, colon));
  const std::optional<double> high = Number(text.substr(colon + 1));
  if (!low || !high || *low < 0 || *low > 1 || *high < 0 || *high > 1) return std::nullopt;
  return std::pair(*low, *high);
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

std::optional<audio::Band> ReadBand(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<double> low = Number(text.substr(0, colon));
  const std::string_view high_text = text.substr(colon + 1);
  const std::optional<double> high = high_text == "max" ? audio::Band{}.high : Number(high_text);
  if (!low || !high || *low < 0 || *low >= *high) return std::nullopt;
  return audio::Band{*low, *high};
}

ValueKind WholeFrom(std::int64_t low, std::int64_t high) {
  return {.form = ValueKind::Form::kWhole,
          .low = static_cast<double>(low),
          .high = static_cast<double>(high)};
}

ValueKind NumberFrom(double low, double high) {
  return {.form = ValueKind::Form::kFrom, .low = low, .high = high};
}

ValueKind NumberBetween(double low, double high) {
  return {.form = ValueKind::Form::kBetween, .low = low, .high = high};
}

ValueKind NumberAbove(double low, double most) {
  return {.form = ValueKind::Form::kAbove, .low = low, .high = most};
}

void AddRange(OptionTable& table, const OptionText& text,
              std::optional<std::pair<double, double>>& field) {
  table.Value(text, {.form = ValueKind::Form::kRange},
              [&field](std::string_view value) { field = ReadRange(value); });
}

void AddGateLevels(OptionTable& table, const OptionText& text,
                   std::optional<std::pair<double, double>>& field) {
  table.Value(text, {.form = ValueKind::Form::kGateLevels},
              [&field](std::string_view value) { field = ReadGateLevels(value); });
}

void AddBand(OptionTable& table, const OptionText& text, std::optional<audio::Band>& field) {
  table.Value(text, {.form = ValueKind::Form::kBand},
              [&field](std::string_view value) { field = ReadBand(value); });
}

bool SameWord(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return std::ranges::equal(a, b, [&lower](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace morvelin::stages
