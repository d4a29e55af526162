#pragma once

// The --help text's parts: what the program does, the notes after the
// options, and the groups of options, each with an example.

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morvelin::cli {

// What the program does, for the build with audio, or without it, which
// names the options it does not have: `unavailable`.
std::string HelpDescription(bool audio, const std::vector<std::string>& unavailable);

// What follows the options: how values are made, and the exit status.
std::string HelpNotes(bool audio);

// Lays the help out: the usage line first, then the description, the
// options by group, each with its example, and the notes.
std::shared_ptr<CLI::Formatter> MakeHelpFormatter();

}  // namespace morvelin::cli
