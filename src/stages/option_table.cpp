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

std::optional<NoteValue> ReadNoteValue(std::string_view text) {
  NoteValue note{.text = std::string(text)};
  if (text.ends_with('l')) {
    const std::optional<std::int64_t> lines = WholeNumber(text.substr(0, text.size() - 1));
    if (!lines || *lines < 1 || *lines > 512) return std::nullopt;
    note.lines = static_cast<int>(*lines);
    return note;
  }
  if (!text.starts_with("1/")) return std::nullopt;
  text.remove_prefix(2);
  double times = 1;
  if (text.ends_with('.')) {
    times = 1.5;
  } else if (text.ends_with('t')) {
    times = 2.0 / 3;
  }
  if (times != 1) text.remove_suffix(1);
  // Digits only: WholeNumber would take a sign.
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> denominator = WholeNumber(text);
  if (!denominator || *denominator < 1 || *denominator > 64 ||
      (*denominator & (*denominator - 1)) != 0) {
    return std::nullopt;
  }
  note.beats = 4.0 / static_cast<double>(*denominator) * times;
  return note;
}

double NoteValue::Milliseconds(double tempo, int lines_per_beat) const {
  const double note_beats = lines > 0 ? static_cast<double>(lines) / lines_per_beat : beats;
  return note_beats * 60000 / tempo;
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

ValueKind TimeFrom(double low, double high) {
  return {.form = ValueKind::Form::kFrom, .low = low, .high = high, .or_note = true};
}

ValueKind TimeAbove(double low, double most) {
  return {.form = ValueKind::Form::kAbove, .low = low, .high = most, .or_note = true};
}

void AddTime(OptionTable& table, const OptionText& text, const ValueKind& kind, double& ms,
             std::optional<NoteValue>& note) {
  table.Value(text, kind, [&ms, &note](std::string_view value) {
    note = ReadNoteValue(value);
    if (!note) ms = *Number(value);
  });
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
