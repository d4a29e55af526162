#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "form/form_view.h"

namespace morvelin::scintilla {

// The messages the window sends the text area's editor, Scintilla, the same
// in both skins. Scintilla keeps its message numbers from one version to the
// next; each skin checks these against the headers of the Scintilla it is
// built with (Scintilla.h on Windows, QScintilla's elsewhere).
namespace message {
inline constexpr unsigned kGetLength = 2006;
inline constexpr unsigned kSetUndoCollection = 2012;
inline constexpr unsigned kSetEolMode = 2031;
inline constexpr unsigned kGetEolMode = 2030;
inline constexpr unsigned kSetCodePage = 2037;
inline constexpr unsigned kSetHScrollBar = 2130;
inline constexpr unsigned kGetCodePage = 2137;
inline constexpr unsigned kEmptyUndoBuffer = 2175;
inline constexpr unsigned kSetText = 2181;
inline constexpr unsigned kGetDirectFunction = 2184;
inline constexpr unsigned kGetDirectPointer = 2185;
inline constexpr unsigned kSetMargins = 2252;
inline constexpr unsigned kSetWrapMode = 2268;
inline constexpr unsigned kSetVScrollBar = 2280;
inline constexpr unsigned kAppendText = 2282;
inline constexpr unsigned kGetDocPointer = 2357;
inline constexpr unsigned kSetDocPointer = 2358;
inline constexpr unsigned kSetModEventMask = 2359;
inline constexpr unsigned kCreateDocument = 2375;
inline constexpr unsigned kAddRefDocument = 2376;
inline constexpr unsigned kReleaseDocument = 2377;
inline constexpr unsigned kSetStatus = 2382;
inline constexpr unsigned kGetStatus = 2383;
inline constexpr unsigned kClearSelections = 2571;
inline constexpr unsigned kSetSelectionNCaret = 2576;
inline constexpr unsigned kSetSelectionNAnchor = 2578;
inline constexpr unsigned kGetRangePointer = 2643;
inline constexpr unsigned kGetGapPosition = 2644;

inline constexpr int kEolCrLf = 0;
inline constexpr int kEolCr = 1;
inline constexpr int kEolLf = 2;
inline constexpr int kCodePageUtf8 = 65001;
inline constexpr int kWrapNone = 0;
inline constexpr int kDocumentOptionStylesNone = 1;
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusWarnStart = 1000;
}  // namespace message

// Each number above beside the name Scintilla's headers give it:
// CHECK(ours, theirs) for each, so that a skin can check them all.
#define MORVELIN_SCINTILLA_NUMBERS(CHECK)                         \
  CHECK(kGetLength, SCI_GETLENGTH)                                \
  CHECK(kSetUndoCollection, SCI_SETUNDOCOLLECTION)                \
  CHECK(kSetEolMode, SCI_SETEOLMODE)                              \
  CHECK(kGetEolMode, SCI_GETEOLMODE)                              \
  CHECK(kSetCodePage, SCI_SETCODEPAGE)                            \
  CHECK(kSetHScrollBar, SCI_SETHSCROLLBAR)                        \
  CHECK(kGetCodePage, SCI_GETCODEPAGE)                            \
  CHECK(kEmptyUndoBuffer, SCI_EMPTYUNDOBUFFER)                    \
  CHECK(kSetText, SCI_SETTEXT)                                    \
  CHECK(kGetDirectFunction, SCI_GETDIRECTFUNCTION)                \
  CHECK(kGetDirectPointer, SCI_GETDIRECTPOINTER)                  \
  CHECK(kSetMargins, SCI_SETMARGINS)                              \
  CHECK(kSetWrapMode, SCI_SETWRAPMODE)                            \
  CHECK(kSetVScrollBar, SCI_SETVSCROLLBAR)                        \
  CHECK(kAppendText, SCI_APPENDTEXT)                              \
  CHECK(kGetDocPointer, SCI_GETDOCPOINTER)                        \
  CHECK(kSetDocPointer, SCI_SETDOCPOINTER)                        \
  CHECK(kSetModEventMask, SCI_SETMODEVENTMASK)                    \
  CHECK(kCreateDocument, SCI_CREATEDOCUMENT)                      \
  CHECK(kAddRefDocument, SCI_ADDREFDOCUMENT)                      \
  CHECK(kReleaseDocument, SCI_RELEASEDOCUMENT)                    \
  CHECK(kSetStatus, SCI_SETSTATUS)                                \
  CHECK(kGetStatus, SCI_GETSTATUS)                                \
  CHECK(kClearSelections, SCI_CLEARSELECTIONS)                    \
  CHECK(kSetSelectionNCaret, SCI_SETSELECTIONNCARET)              \
  CHECK(kSetSelectionNAnchor, SCI_SETSELECTIONNANCHOR)            \
  CHECK(kGetRangePointer, SCI_GETRANGEPOINTER)                    \
  CHECK(kGetGapPosition, SCI_GETGAPPOSITION)                      \
  CHECK(kEolCrLf, SC_EOL_CRLF)                                    \
  CHECK(kEolCr, SC_EOL_CR)                                        \
  CHECK(kEolLf, SC_EOL_LF)                                        \
  CHECK(kCodePageUtf8, SC_CP_UTF8)                                \
  CHECK(kWrapNone, SC_WRAP_NONE)                                  \
  CHECK(kDocumentOptionStylesNone, SC_DOCUMENTOPTION_STYLES_NONE) \
  CHECK(kStatusOk, SC_STATUS_OK)                                  \
  CHECK(kStatusWarnStart, SC_STATUS_WARN_START)

// The text area's editor, reached through its direct function: the same
// call whatever toolkit shows the editor, with arguments and results as wide
// as a pointer (a skin's own sending may narrow them, as QScintilla's does
// to long, 32 bits on Windows).
class ScintillaEditor {
 public:
  using DirectFunction = std::intptr_t (*)(std::intptr_t editor, unsigned int message,
                                           std::uintptr_t w, std::intptr_t l);

  ScintillaEditor(DirectFunction function, std::intptr_t editor)
      : function_(function), editor_(editor) {}

  std::intptr_t operator()(unsigned int message, std::uintptr_t w = 0, std::intptr_t l = 0) const {
    return function_(editor_, message, w, l);
  }
  template <typename T>
  T* Pointer(unsigned int message, std::uintptr_t w = 0, std::intptr_t l = 0) const {
    return std::bit_cast<T*>((*this)(message, w, l));
  }

  // The line break of the editor's document, which its Enter key types.
  std::string_view LineBreak() const;
  // The whole text as the editor keeps it, in two parts around the gap where
  // the last edit was: read where they lie, so the gap need not move.
  std::array<std::string_view, 2> WholeText() const;
  // Selects the whole text, the caret at its start.
  void SelectAll() const;
  // True when the editor has noted a failure since it was last asked (it
  // notes running out of memory, keeping what it could); the note is cleared.
  bool TakeFailure() const;

 private:
  DirectFunction function_;
  std::intptr_t editor_;
};

// Sets the editor up as the window's text area: no margins, no scroll bars,
// no wrapping, UTF-8, no change notifications (nothing listens, and each
// costs time at every edit), holding `text` with an empty undo history.
void SetUpTextArea(const ScintillaEditor& editor, std::string_view text);

// The text area's documents on the editor. A new document takes the old
// one's place in the editor, which keeps it aside; no text is copied.
class ScintillaDocuments final : public form::TextAreaDocuments {
 public:
  explicit ScintillaDocuments(const ScintillaEditor& editor) : editor_(editor) {}

  form::TextAreaRoom Room() override;
  bool Replace(std::string_view text) override;
  bool Append(std::string_view text) override;
  void PutBack() override;
  void ReleasePrevious() override;

 private:
  void Show(void* document);

  ScintillaEditor editor_;
  void* previous_ = nullptr;  // the document kept aside, one reference ours
  bool replaced_ = false;     // the editor shows another since
};

}  // namespace morvelin::scintilla
