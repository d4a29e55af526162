#pragma once

// The checks of option values, each saying in the project's words why a value
// is refused.

#include <CLI/CLI.hpp>

#include "stages/option_table.h"

namespace morvelin::cli {

// The check of a value of `kind`: the empty text for a value it takes, or
// why it refuses one ("\"0\" is not a whole number from 1 to 512").
CLI::Validator ValidatorFor(const stages::ValueKind& kind);

}  // namespace morvelin::cli
