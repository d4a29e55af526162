#include "form/text_area_sink.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "form/text_area_room.h"

namespace morvelin::form {
namespace {

// The most room the run asks for at a time (TextSink::LineRoom).
constexpr std::size_t kLineRoomBytes = 4096;

}  // namespace

TextAreaSink::TextAreaSink(FormView& view, MemoryGauge& memory)
    : view_(view), area_(view.TextArea()), memory_(memory), room_(area_.Room()) {}

TextAreaSink::~TextAreaSink() { area_.ReleasePrevious(); }

// The buffer and the area's copy of it are both whole before the buffer goes.
void TextAreaSink::Prepare(const std::string& name, const envelope::DocumentSize& size) {
  envelope_ = EnvelopeOf(name);
  TextAreaRoom with_buffer = room_;
  with_buffer.bytes_per_character += 1;
  with_buffer.extra_bytes += static_cast<std::int64_t>(kLineRoomBytes);
  expected_ = static_cast<std::size_t>(CheckTextAreaRoom(with_buffer, size, envelope_, memory_));
}

void TextAreaSink::BeginUpdate() {
  view_.SetTextAreaRedraw(false);
  updating_ = true;
  MakeRoom(expected_ + kLineRoomBytes);
}

// The new document starts empty; the area's own goes when it is replaced.
void TextAreaSink::Clear() { size_ = 0; }

void TextAreaSink::AppendLine(std::string_view line) {
  const std::string_view line_break = room_.line_break;
  if (updating_) {
    MakeRoom(line.size() + line_break.size());
    std::memcpy(text_.get() + size_, line.data(), line.size());
    std::memcpy(text_.get() + size_ + line.size(), line_break.data(), line_break.size());
    size_ += line.size() + line_break.size();
    return;
  }
  std::string shown(line);
  shown += line_break;
  if (!area_.Append(shown)) throw TextAreaCannotHold(envelope_);
}

// The run writes its lines with "\n"; an area with another line break takes
// them one by one.
std::span<char> TextAreaSink::LineRoom(std::size_t bytes) {
  if (!updating_ || room_.line_break != "\n") return {};
  MakeRoom(bytes);
  return {text_.get() + size_, capacity_ - size_};
}

void TextAreaSink::CommitLines(std::size_t bytes) { size_ += bytes; }

void TextAreaSink::EndUpdate() {
  const bool taken = area_.Replace({text_.get(), size_});
  text_.reset();
  size_ = capacity_ = 0;
  if (!taken) throw TextAreaCannotHold(envelope_);
  updating_ = false;
  view_.SetTextAreaRedraw(true);
}

void TextAreaSink::Rollback() {
  text_.reset();
  size_ = capacity_ = 0;
  area_.PutBack();
  updating_ = false;
  view_.SetTextAreaRedraw(true);
}

// Room for `bytes` more; the buffer was sized for the whole document when it
// was prepared, and grows only for a run that told no size.
void TextAreaSink::MakeRoom(std::size_t bytes) {
  if (capacity_ - size_ >= bytes) return;
  const std::size_t capacity = std::max(size_ + bytes, 2 * capacity_);
  try {
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(grown.get(), text_.get(), size_);
    text_ = std::move(grown);
    capacity_ = capacity;
  } catch (const std::bad_alloc&) {
    throw TextAreaCannotHold(envelope_);
  }
}

}  // namespace morvelin::form
