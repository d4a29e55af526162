#include "scintilla/scintilla_editor.h"

#include <limits>
#include <new>
#include <string>

namespace morvelin::scintilla {
namespace {

// A document made without Scintilla's large-document option counts its
// positions in 32-bit signed integers.
constexpr std::int64_t kLargestCharacters = std::numeric_limits<std::int32_t>::max();

// The editor's line index: a 32-bit start per line, in a buffer that grows by
// up to a third and is copied when it does, so briefly two of them.
constexpr std::int64_t kLineIndexBytesPerLine = 10;

// Room left in a new document beyond its text: the user's edits by hand then
// need no new buffer at once.
constexpr std::int64_t kRoomForEdits = std::int64_t{64} << 10;

template <typename T>
std::intptr_t Argument(T* pointer) {
  return std::bit_cast<std::intptr_t>(pointer);
}

// Adds `text` at the end of the editor's document, outside its undo history.
bool AppendOutsideUndo(const ScintillaEditor& editor, std::string_view text) {
  editor(message::kSetUndoCollection, 0);
  try {
    editor(message::kAppendText, text.size(), Argument(text.data()));
  } catch (const std::bad_alloc&) {
    // Some builds of the editor let the standard library's exception through.
    editor(message::kSetUndoCollection, 1);
    return false;
  }
  editor(message::kSetUndoCollection, 1);
  return !editor.TakeFailure();
}

}  // namespace

std::string_view ScintillaEditor::LineBreak() const {
  switch ((*this)(message::kGetEolMode)) {
    case message::kEolCrLf:
      return "\r\n";
    case message::kEolCr:
      return "\r";
    default:
      return "\n";
  }
}

std::array<std::string_view, 2> ScintillaEditor::WholeText() const {
  const std::intptr_t length = (*this)(message::kGetLength);
  const std::intptr_t gap = (*this)(message::kGetGapPosition);
  const auto part = [this](std::intptr_t from, std::intptr_t count) -> std::string_view {
    if (count == 0) return {};
    return {
        Pointer<const char>(message::kGetRangePointer, static_cast<std::uintptr_t>(from), count),
        static_cast<std::size_t>(count)};
  };
  return {part(0, gap), part(gap, length - gap)};
}

void ScintillaEditor::SelectAll() const {
  (*this)(message::kClearSelections);
  (*this)(message::kSetSelectionNAnchor, 0, (*this)(message::kGetLength));
  (*this)(message::kSetSelectionNCaret, 0, 0);
}

bool ScintillaEditor::TakeFailure() const {
  const std::intptr_t status = (*this)(message::kGetStatus);
  if (status == message::kStatusOk || status >= message::kStatusWarnStart) return false;
  (*this)(message::kSetStatus, message::kStatusOk);
  return true;
}

void SetUpTextArea(const ScintillaEditor& editor, std::string_view text) {
  editor(message::kSetModEventMask, 0);
  editor(message::kSetCodePage, message::kCodePageUtf8);
  editor(message::kSetMargins, 0);
  editor(message::kSetWrapMode, message::kWrapNone);
  editor(message::kSetHScrollBar, 0);
  editor(message::kSetVScrollBar, 0);
  const std::string terminated(text);
  editor(message::kSetText, 0, Argument(terminated.c_str()));
  editor(message::kEmptyUndoBuffer);
}

form::TextAreaRoom ScintillaDocuments::Room() {
  return {.line_break = editor_.LineBreak(),
          .largest_characters = kLargestCharacters,
          .bytes_per_character = 1,
          .bytes_per_line = kLineIndexBytesPerLine,
          .extra_bytes = kRoomForEdits};
}

// The new document is made at its final size, without style bytes (the area
// shows no styles), and filled in one call outside the undo history, so that
// Undo takes back only what the user types.
bool ScintillaDocuments::Replace(std::string_view text) {
  ReleasePrevious();
  previous_ = editor_.Pointer<void>(message::kGetDocPointer);
  editor_(message::kAddRefDocument, 0, Argument(previous_));
  void* document = nullptr;
  try {
    document = editor_.Pointer<void>(message::kCreateDocument,
                                     text.size() + static_cast<std::size_t>(kRoomForEdits),
                                     message::kDocumentOptionStylesNone);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // One reference to the document is ours until the editor shows it.
  const bool failed = editor_.TakeFailure();
  if (document == nullptr) return false;
  bool shown = false;
  if (!failed) {
    // From here the editor may show it, whole or not: PutBack shows the old.
    replaced_ = true;
    try {
      Show(document);
      shown = true;
    } catch (const std::bad_alloc&) {
      editor_.TakeFailure();
    }
  }
  editor_(message::kReleaseDocument, 0, Argument(document));
  return shown && AppendOutsideUndo(editor_, text);
}

bool ScintillaDocuments::Append(std::string_view text) { return AppendOutsideUndo(editor_, text); }

void ScintillaDocuments::PutBack() {
  if (previous_ == nullptr) return;
  if (replaced_) Show(previous_);
  ReleasePrevious();
}

void ScintillaDocuments::ReleasePrevious() {
  if (previous_ != nullptr) editor_(message::kReleaseDocument, 0, Argument(previous_));
  previous_ = nullptr;
  replaced_ = false;
}

// The line break the Enter key types and the encoding belong to the document
// in Scintilla; they stay the editor's whichever document it shows.
void ScintillaDocuments::Show(void* document) {
  const std::intptr_t line_break = editor_(message::kGetEolMode);
  const std::intptr_t code_page = editor_(message::kGetCodePage);
  editor_(message::kSetDocPointer, 0, Argument(document));
  editor_(message::kSetEolMode, static_cast<std::uintptr_t>(line_break));
  editor_(message::kSetCodePage, static_cast<std::uintptr_t>(code_page));
}

}  // namespace morvelin::scintilla
