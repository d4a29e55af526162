#pragma once

#include <Qsci/qsciscintillabase.h>

#include <bit>
#include <cstdint>

#include "scintilla_editor.h"

namespace morvelin::window {

#define MORVELIN_CHECK_SCINTILLA_NUMBER(ours, theirs) \
  static_assert(form::scintilla::ours == QsciScintillaBase::theirs, #theirs);
MORVELIN_SCINTILLA_NUMBERS(MORVELIN_CHECK_SCINTILLA_NUMBER)
#undef MORVELIN_CHECK_SCINTILLA_NUMBER

// The editor of `area`, called through its direct function.
inline form::ScintillaEditor EditorOf(const QsciScintillaBase& area) {
  return {std::bit_cast<form::ScintillaEditor::DirectFunction>(
              area.SendScintillaPtrResult(form::scintilla::kGetDirectFunction)),
          std::bit_cast<std::intptr_t>(
              area.SendScintillaPtrResult(form::scintilla::kGetDirectPointer))};
}

}  // namespace morvelin::window
