#pragma once

#include <Qsci/qsciscintillabase.h>

#include <bit>
#include <cstdint>

#include "scintilla/scintilla_editor.h"

namespace morvelin::window_qt {

#define MORVELIN_CHECK_SCINTILLA_NUMBER(ours, theirs) \
  static_assert(scintilla::message::ours == QsciScintillaBase::theirs, #theirs);
MORVELIN_SCINTILLA_NUMBERS(MORVELIN_CHECK_SCINTILLA_NUMBER)
#undef MORVELIN_CHECK_SCINTILLA_NUMBER

// The editor of `area`, called through its direct function.
inline scintilla::ScintillaEditor EditorOf(const QsciScintillaBase& area) {
  return {std::bit_cast<scintilla::ScintillaEditor::DirectFunction>(
              area.SendScintillaPtrResult(scintilla::message::kGetDirectFunction)),
          std::bit_cast<std::intptr_t>(
              area.SendScintillaPtrResult(scintilla::message::kGetDirectPointer))};
}

}  // namespace morvelin::window_qt
