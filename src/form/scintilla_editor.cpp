#include "scintilla_editor.h"

#include <limits>
#include <new>
#include <string>

namespace morvelin::form {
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
  editor(scintilla::kSetUndoCollection, 0);
  try {
    editor(scintilla::kAppendText, text.size(), Argument(text.data()));
  } catch (const std::bad_alloc&) {
    // Some builds of the editor let the standard library's exception through.
    editor(scintilla::kSetUndoCollection, 1);
    return false;
  }
  editor(scintilla::kSetUndoCollection, 1);
  return !editor.TakeFailure();
}

}  // namespace

std::string_view ScintillaEditor::LineBreak() const {
  switch ((*this)(scintilla::kGetEolMode)) {
    case scintilla::kEolCrLf:
      return "\r\n";
    case scintilla::kEolCr:
      return "\r";
    default:
      return "\n";
  }
}

std::array<std::string_view, 2> ScintillaEditor::WholeText() const {
  const std::intptr_t length = (*this)(scintilla::kGetLength);
  const std::intptr_t gap = (*this)(scintilla::kGetGapPosition);
  const auto part = [this](std::intptr_t from, std::intptr_t count) -> std::string_view {
    if (count == 0) return {};
    return {
        Pointer<const char>(scintilla::kGetRangePointer, static_cast<std::uintptr_t>(from), count),
        static_cast<std::size_t>(count)};
  };
  return {part(0, gap), part(gap, length - gap)};
}

void ScintillaEditor::SelectAll() const {
  (*this)(scintilla::kClearSelections);
  (*this)(scintilla::kSetSelectionNAnchor, 0, (*this)(scintilla::kGetLength));
  (*this)(scintilla::kSetSelectionNCaret, 0, 0);
}

bool ScintillaEditor::TakeFailure() const {
  const std::intptr_t status = (*this)(scintilla::kGetStatus);
  if (status == scintilla::kStatusOk || status >= scintilla::kStatusWarnStart) return false;
  (*this)(scintilla::kSetStatus, scintilla::kStatusOk);
  return true;
}

void SetUpTextArea(const ScintillaEditor& editor, std::string_view text) {
  editor(scintilla::kSetModEventMask, 0);
  editor(scintilla::kSetCodePage, scintilla::kCodePageUtf8);
  editor(scintilla::kSetMargins, 0);
  editor(scintilla::kSetWrapMode, scintilla::kWrapNone);
  editor(scintilla::kSetHScrollBar, 0);
  editor(scintilla::kSetVScrollBar, 0);
  const std::string terminated(text);
  editor(scintilla::kSetText, 0, Argument(terminated.c_str()));
  editor(scintilla::kEmptyUndoBuffer);
}

TextAreaRoom ScintillaDocuments::Room() {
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
  previous_ = editor_.Pointer<void>(scintilla::kGetDocPointer);
  editor_(scintilla::kAddRefDocument, 0, Argument(previous_));
  void* document = nullptr;
  try {
    document = editor_.Pointer<void>(scintilla::kCreateDocument,
                                     text.size() + static_cast<std::size_t>(kRoomForEdits),
                                     scintilla::kDocumentOptionStylesNone);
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
  editor_(scintilla::kReleaseDocument, 0, Argument(document));
  return shown && AppendOutsideUndo(editor_, text);
}

bool ScintillaDocuments::Append(std::string_view text) { return AppendOutsideUndo(editor_, text); }

void ScintillaDocuments::PutBack() {
  if (previous_ == nullptr) return;
  if (replaced_) Show(previous_);
  ReleasePrevious();
}

void ScintillaDocuments::ReleasePrevious() {
  if (previous_ != nullptr) editor_(scintilla::kReleaseDocument, 0, Argument(previous_));
  previous_ = nullptr;
  replaced_ = false;
}

// The line break the Enter key types and the encoding belong to the document
// in Scintilla; they stay the editor's whichever document it shows.
void ScintillaDocuments::Show(void* document) {
  const std::intptr_t line_break = editor_(scintilla::kGetEolMode);
  const std::intptr_t code_page = editor_(scintilla::kGetCodePage);
  editor_(scintilla::kSetDocPointer, 0, Argument(document));
  editor_(scintilla::kSetEolMode, static_cast<std::uintptr_t>(line_break));
  editor_(scintilla::kSetCodePage, static_cast<std::uintptr_t>(code_page));
}

}  // namespace morvelin::form
