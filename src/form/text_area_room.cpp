#include "form/text_area_room.h"

namespace morvelin::form {
namespace {

constexpr std::int64_t kShortestPointLine = 22;

}  // namespace

std::int64_t LargestSampleBytes(const TextAreaRoom& room) {
  return room.largest_characters /
         (kShortestPointLine + static_cast<std::int64_t>(room.line_break.size()));
}

std::string EnvelopeOf(const std::string& name) {
  return "the envelope of " + envelope::Quoted(name);
}

envelope::ConversionError TextAreaCannotHold(const std::string& envelope) {
  return envelope::ConversionError("The text area cannot hold " + envelope +
                                   ": there is not enough memory.");
}

std::int64_t CheckTextAreaRoom(const TextAreaRoom& room, const envelope::DocumentSize& size,
                               const std::string& envelope, MemoryGauge& memory) {
  const std::int64_t characters =
      size.WithLineBreaks(static_cast<std::int64_t>(room.line_break.size()));
  if (characters > room.largest_characters) {
    throw envelope::ConversionError("The text area cannot hold " + envelope + ": it would be " +
                                    std::to_string(characters) + " characters, and the text area " +
                                    "holds at most " + std::to_string(room.largest_characters) +
                                    ".");
  }
  CheckMemoryFor(
      memory,
      characters * room.bytes_per_character + size.lines * room.bytes_per_line + room.extra_bytes,
      envelope);
  return characters;
}

}  // namespace morvelin::form
