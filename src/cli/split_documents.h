#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morvelin::cli {

// Where --split writes document `number`: OUTPUT with "-001" (three digits
// at least) before its extension, `missing_extension` when it has none.
std::filesystem::path SplitDocumentPath(const std::string& output, std::int64_t number,
                                        std::string_view missing_extension = ".xml");

// The files of OUTPUT's folder that SplitDocumentPath names for a number
// beyond `last`, as an earlier run with more documents left them; nothing
// else, not even "NAME-0004.xml". Throws ConversionError naming OUTPUT when
// its folder cannot be listed.
std::vector<std::filesystem::path> SplitDocumentsBeyond(
    const std::string& output, std::int64_t last, std::string_view missing_extension = ".xml");

// Throws ConversionError naming `output` when it names a folder ("." or
// "sub/", or one that exists), as a single output would: its parts would
// otherwise be named after the folder (".-001.xml").
void RefuseFolderAsSplitName(const std::string& output);

}  // namespace morvelin::cli
