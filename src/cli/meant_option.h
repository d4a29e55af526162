#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace morvelin::cli {

// The option a musician most likely meant by `argument`: one called as
// other programs call it ("--bpm"), or one misspelt by an edit or two; none
// when no option of `app` is near.
std::optional<std::string> MeantOption(const CLI::App& app, std::string_view argument);

}  // namespace morvelin::cli
