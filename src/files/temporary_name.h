#pragma once

#include <span>
#include <string>
#include <string_view>

namespace morvelin::files {

// `prefix` and six random letters or digits: a name for a new temporary file
// that is unlikely to be taken, of a fixed length so that it fits wherever a
// name of that length does.
std::string TemporaryName(std::string_view prefix);

// Fills `into` from the system's source of unpredictable bytes, the one
// cryptographic keys are drawn from; throws std::system_error when the
// system has none to give. One implementation per platform.
void FillUnpredictably(std::span<unsigned char> into);

}  // namespace morvelin::files
