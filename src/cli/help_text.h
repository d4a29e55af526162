#pragma once

// The --help text's parts: what the program does, the notes after the
// options, and the groups of options, each with an example.

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace morvelin::cli {

// The groups of options as a musician goes through them.
inline constexpr std::string_view kInputGroup = "Input";
inline constexpr std::string_view kFollowGroup = "What to follow";
inline constexpr std::string_view kLengthGroup = "How long";
inline constexpr std::string_view kShapeGroup = "Shape";
inline constexpr std::string_view kOutputGroup = "Output and help";

// What the program does, for the build with or without audio.
std::string HelpDescription(bool audio);

// What follows the options: how values are made, and the exit status.
std::string HelpNotes(bool audio);

// Lays the help out: the usage line first, then the description, the
// options by group, each with its example, and the notes.
std::shared_ptr<CLI::Formatter> MakeHelpFormatter();

}  // namespace morvelin::cli
