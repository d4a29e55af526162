#pragma once

// The checks of option values: each says, in the project's words, why a
// value is refused.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvelin::cli {

// Numbers are read in plain decimal, whatever the locale, and whole ones in
// base 10 only ("010" is ten).
std::optional<std::int64_t> WholeNumber(std::string_view text);
std::optional<double> Number(std::string_view text);

// The shortest text that reads back as `value`, without an exponent where
// that stays short ("1000000", not "1e+06").
std::string Shortest(double value);

CLI::Validator WholeNumberFrom(std::int64_t low, std::int64_t high);
CLI::Validator NumberFrom(double low, double high);
// Both ends left out.
CLI::Validator NumberBetween(double low, double high);
// `low` left out, `most` in; no upper end when `most` is infinite.
CLI::Validator NumberAbove(double low, double most = std::numeric_limits<double>::infinity());

// "LO:HI", each a number from 0 to 1; none for anything else.
std::optional<std::pair<double, double>> Range(std::string_view text);
CLI::Validator RangeOfValues();

std::string InLowerCase(std::string_view text);

// One of `words`, in any case ("RMS", "Curve"), passed on as the word.
CLI::Validator OneOf(std::vector<std::string> words);

}  // namespace morvelin::cli
