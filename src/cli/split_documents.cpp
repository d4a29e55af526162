#include "cli/split_documents.h"

#include <charconv>
#include <string_view>
#include <system_error>

#include "envelope/conversion_error.h"
#include "files/display_name.h"

namespace morvelin::cli {

std::filesystem::path SplitDocumentPath(const std::string& output, std::int64_t number,
                                        std::string_view missing_extension) {
  std::string digits = std::to_string(number);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  std::filesystem::path path = files::PathFromDisplayName(output);
  std::filesystem::path name = path.stem();
  name += "-" + digits;
  name += path.has_extension() ? path.extension() : files::PathFromDisplayName(missing_extension);
  path.replace_filename(name);
  return path;
}

std::vector<std::filesystem::path> SplitDocumentsBeyond(const std::string& output,
                                                        std::int64_t last,
                                                        std::string_view missing_extension) {
  namespace fs = std::filesystem;
  const fs::path first = SplitDocumentPath(output, 1, missing_extension);
  const fs::path folder = first.has_parent_path() ? first.parent_path() : fs::path(".");
  // The name of document 1 is BEFORE "001" AFTER.
  const std::string name = files::DisplayName(first.filename());
  const std::string after = files::DisplayName(first.extension());
  const std::string before = name.substr(0, name.size() - after.size() - 3);

  std::vector<fs::path> beyond;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string candidate = files::DisplayName(entry->path().filename());
    if (candidate.size() < before.size() + 3 + after.size() || !candidate.starts_with(before) ||
        !candidate.ends_with(after)) {
      continue;
    }
    const std::string_view digits = std::string_view(candidate).substr(
        before.size(), candidate.size() - before.size() - after.size());
    std::int64_t number = 0;
    const auto [stop, failed] =
        std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (failed != std::errc() || stop != digits.data() + digits.size() || number <= last) continue;
    // Named exactly as this program names that document: "pad-0004.xml" is not.
    const fs::path path = SplitDocumentPath(output, number, missing_extension);
    if (path.filename() != entry->path().filename()) continue;
    const fs::file_status status = entry->symlink_status(error);
    if (error) break;
    if (fs::is_regular_file(status) || fs::is_symlink(status)) beyond.push_back(path);
  }
  if (error) {
    throw envelope::ConversionError::CannotRead(
        output, "cannot look for documents of an earlier run in its folder: " +
                    envelope::ReasonText(error));
  }
  return beyond;
}

void RefuseFolderAsSplitName(const std::string& output) {
  const std::filesystem::path path = files::PathFromDisplayName(output);
  const std::filesystem::path name = path.filename();
  std::error_code error;
  if (name.empty() || name == "." || name == ".." || std::filesystem::is_directory(path, error)) {
    throw envelope::ConversionError::CannotWrite(output,
                                                 std::make_error_code(std::errc::is_a_directory));
  }
}

}  // namespace morvelin::cli
