#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace morvelin::envelope {

// The one error type of the program. Its message is a full sentence for the
// user, naming the file concerned and the reason; the window shows it as it
// is. A command-line tool says the same in its own form, "FILE: reason", from
// file() and reason().
class ConversionError : public std::runtime_error {
 public:
  // A failure that concerns no file in particular: reason() is the message.
  explicit ConversionError(const std::string& message);
  // A failure concerning `file`, named as the user gave it.
  ConversionError(std::string file, std::string reason, const std::string& message);

  // Empty when the failure concerns no file.
  const std::string& file() const noexcept { return file_; }
  const std::string& reason() const noexcept { return reason_; }

  static ConversionError CannotOpen(const std::string& file, std::error_code error);
  static ConversionError CannotRead(const std::string& file, std::error_code error);
  static ConversionError CannotWrite(const std::string& file, std::error_code error);
  static ConversionError CannotWrite(const std::string& file, const std::string& reason);
  // `reason` says what went wrong in a few words, "not a regular file" say.
  static ConversionError CannotRead(const std::string& file, const std::string& reason);
  // `size` is unknown for a source read up to one byte past the limit.
  static ConversionError TooLarge(const std::string& file, std::optional<std::int64_t> size,
                                  std::int64_t limit);
  static ConversionError Empty(const std::string& file);
  // The file was read but does not hold what the conversion needs: a sound
  // the decoder knows, the channel asked for.
  static ConversionError CannotDecode(const std::string& file, const std::string& reason);

 private:
  std::string file_;
  std::string reason_;
};

// `text` in double quotes, as messages name files and the values they refuse.
std::string Quoted(std::string_view text);

// The system's text for `error`, without the line break some systems end it
// with.
std::string ReasonText(std::error_code error);

}  // namespace morvelin::envelope
