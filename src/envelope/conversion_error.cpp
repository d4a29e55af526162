#include "envelope/conversion_error.h"

#include <utility>

namespace morvelin::envelope {
namespace {

std::string Capitalized(std::string text) {
  if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') {
    text.front() = static_cast<char>(text.front() - 'a' + 'A');
  }
  return text;
}

}  // namespace

ConversionError::ConversionError(const std::string& message)
    : std::runtime_error(message), reason_(message) {}

ConversionError::ConversionError(std::string file, std::string reason, const std::string& message)
    : std::runtime_error(message), file_(std::move(file)), reason_(std::move(reason)) {}

std::string Quoted(std::string_view text) { return '"' + std::string(text) + '"'; }

std::string ReasonText(std::error_code error) {
  std::string text = error.message();
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

ConversionError ConversionError::CannotOpen(const std::string& file, std::error_code error) {
  const std::string reason = ReasonText(error);
  return {file, reason, "Cannot open file " + Quoted(file) + ". " + reason};
}

ConversionError ConversionError::CannotRead(const std::string& file, std::error_code error) {
  return CannotRead(file, ReasonText(error));
}

ConversionError ConversionError::CannotRead(const std::string& file, const std::string& reason) {
  return {file, reason, "Cannot read file " + Quoted(file) + ". " + Capitalized(reason)};
}

ConversionError ConversionError::CannotWrite(const std::string& file, std::error_code error) {
  return CannotWrite(file, ReasonText(error));
}

ConversionError ConversionError::CannotWrite(const std::string& file, const std::string& reason) {
  return {file, reason, "Cannot write file " + Quoted(file) + ". " + Capitalized(reason)};
}

ConversionError ConversionError::CannotDecode(const std::string& file, const std::string& reason) {
  return {file, reason, "Cannot decode file " + Quoted(file) + ". " + Capitalized(reason) + "."};
}

ConversionError ConversionError::TooLarge(const std::string& file, std::optional<std::int64_t> size,
                                          std::int64_t limit) {
  const std::string what =
      size ? std::to_string(*size) + " bytes" : "more than " + std::to_string(limit) + " bytes";
  const std::string reason =
      "too large: " + what + ", the limit is " + std::to_string(limit) + " bytes";
  return {file, reason, "File " + Quoted(file) + " is " + reason + "."};
}

ConversionError ConversionError::Empty(const std::string& file) {
  return {file, "empty file: there is nothing to convert",
          "File " + Quoted(file) + " is empty: there is nothing to convert."};
}

}  // namespace morvelin::envelope
