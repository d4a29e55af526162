#pragma once

// The checks of option values, each saying in the project's words why a value
// is refused, and the readers CLI11 converts the values into their fields
// with.

#include <CLI/CLI.hpp>

#include <concepts>
#include <cstdint>
#include <istream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/band_filtered.h"

namespace morvelin::cli {

// Numbers are read in plain decimal, whatever the locale, and whole ones in
// base 10 only ("010" is ten).
std::optional<std::int64_t> WholeNumber(std::string_view text);
std::optional<double> Number(std::string_view text);

// A whole number of `T`, or a number for a floating `T`.
template <typename T>
std::optional<T> ReadDecimal(std::string_view text) {
  if constexpr (std::floating_point<T>) {
    return Number(text);
  } else {
    const std::optional<std::int64_t> value = WholeNumber(text);
    if (!value || !std::in_range<T>(*value)) return std::nullopt;
    return static_cast<T>(*value);
  }
}

// "LO:HI", each a number from 0 to 1; none for anything else.
std::optional<std::pair<double, double>> ReadRange(std::string_view text);

// "OPEN" or "OPEN:CLOSE", each a number from 0 to 1, CLOSE at most OPEN, as
// the pair (OPEN, CLOSE); CLOSE is OPEN where not given. None for anything
// else.
std::optional<std::pair<double, double>> ReadGateLevels(std::string_view text);
// "LO:HI" in Hz, 0 <= LO < HI, HI a number or "max" (no top); none for
// anything else.
std::optional<audio::Band> ReadBand(std::string_view text);

// A `T` read from an option's text by `read`. CLI11 converts a field through
// this type's >>, given as add_option<Field, TextAs<...>>: its own readers
// take "010" for eight (strtoll in base 0) and the locale's decimal point
// (strtold), and read no "LO:HI".
template <typename T, std::optional<T> (*read)(std::string_view)>
class TextAs {
 public:
  // The field is assigned the value read.
  operator T() const { return value_; }

  friend std::istream& operator>>(std::istream& in, TextAs& value) {
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (const std::optional<T> read_value = read(text)) {
      value.value_ = *read_value;
    } else {
      in.setstate(std::ios::failbit);
    }
    return in;
  }

 private:
  T value_{};
};

template <typename T>
using DecimalText = TextAs<T, ReadDecimal<T>>;
using RangeText = TextAs<std::pair<double, double>, ReadRange>;
using GateText = TextAs<std::pair<double, double>, ReadGateLevels>;
using BandText = TextAs<audio::Band, ReadBand>;

CLI::Validator WholeNumberFrom(std::int64_t low, std::int64_t high);
CLI::Validator NumberFrom(double low, double high);
// Both ends left out.
CLI::Validator NumberBetween(double low, double high);
// `low` left out, `most` in; no upper end when `most` is infinite.
CLI::Validator NumberAbove(double low, double most = std::numeric_limits<double>::infinity());
CLI::Validator RangeOfValues();
CLI::Validator GateLevels();
// LO:HI as ReadBand takes it, saying what is wrong with any other.
CLI::Validator BandOfFrequencies();

// One of `words`, in any case, passed on as `to_value` turns it.
CLI::Validator OneOfWords(const std::vector<std::string>& words, CLI::Validator to_value);

// One of the words of `choices`, in any case ("RMS", "Curve"), passed on as
// the text of its value, for CLI11 to convert into the option's field.
template <typename T>
CLI::Validator OneOf(const std::vector<std::pair<std::string, T>>& choices) {
  std::vector<std::string> words;
  words.reserve(choices.size());
  for (const auto& choice : choices) words.push_back(choice.first);
  return OneOfWords(words, CLI::Transformer(choices, CLI::ignore_case));
}

}  // namespace morvelin::cli
