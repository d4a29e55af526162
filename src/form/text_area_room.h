#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "envelope/conversion_error.h"
#include "envelope/envelope_document.h"
#include "form/memory_gauge.h"

namespace morvelin::form {

// What a text area needs to hold a document, as its skin knows it.
struct TextAreaRoom {
  std::string_view line_break = "\n";    // after each line, the last too
  std::int64_t largest_characters = 0;   // the most the area holds
  std::int64_t bytes_per_character = 1;  // for the area's text and whatever copies it
  std::int64_t bytes_per_line = 0;       // the area's own bookkeeping for each line
  std::int64_t extra_bytes = 0;          // anything else the run takes meanwhile
};

// The largest sample whose document could fit the area: each Point line takes
// at least 22 characters ("    <Point>0,1</Point>") and its break. Which
// samples below it fit depends on their bytes (CheckTextAreaRoom).
std::int64_t LargestSampleBytes(const TextAreaRoom& room);

// How messages name the document made from the input `name`.
std::string EnvelopeOf(const std::string& name);

// The error of a text area that ran out of memory while taking `envelope`.
envelope::ConversionError TextAreaCannotHold(const std::string& envelope);

// The characters of the document of `size` in the area, its line breaks
// included. Throws ConversionError, before anything changes, when the area
// cannot hold so many characters or the memory cannot give room for them;
// `envelope` names the document in the message.
std::int64_t CheckTextAreaRoom(const TextAreaRoom& room, const envelope::DocumentSize& size,
                               const std::string& envelope, MemoryGauge& memory);

}  // namespace morvelin::form
