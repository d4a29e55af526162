#pragma once

#include <string>
#include <string_view>

namespace morvelin::files {

// `prefix` and six random letters or digits: a name for a new temporary file
// that is unlikely to be taken, of a fixed length so that it fits wherever a
// name of that length does.
std::string TemporaryName(std::string_view prefix);

}  // namespace morvelin::files
