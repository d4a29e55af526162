#include "cli/meant_option.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace morvelin::cli {
namespace {

// Only ASCII letters: the names of options have no others.
std::string InLowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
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

}  // namespace

std::optional<std::string> MeantOption(const CLI::App& app, std::string_view argument) {
  if (!argument.starts_with("--")) return std::nullopt;
  const std::string name = InLowerCase(argument.substr(2, argument.find('=') - 2));
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kOtherNames = {{
      {"bpm", "tempo"},
      {"lines-per-beat", "lpb"},
      {"length", "lines"},
      {"out", "output"},
      {"mode", "play-mode"},
      {"playmode", "play-mode"},
      {"picture", "preview"},
      {"filter", "band"},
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

}  // namespace morvelin::cli
