#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "form/form_view.h"
#include "form/memory_gauge.h"
#include "scintilla/scintilla_editor.h"

namespace morvelin::window_win32 {

// The editor of the Scintilla control `area`, called through its direct
// function.
scintilla::ScintillaEditor EditorOf(HWND area);

// The text area's own font (Tahoma, the design's 13 pixels scaled to `dpi`,
// in the ANSI character set) and the system's colours for text and window.
void SetTextAreaFont(const scintilla::ScintillaEditor& area, UINT dpi);

// `bar` at `state`, painted at once.
void ShowProgressBar(HWND bar, const form::ProgressBarState& state);

// A box captioned "Morvelin", modal to `owner`, with one OK button and, for
// an error, the error icon: a task dialog where visual themes are on,
// centred on the work area of the monitor nearest `owner`; otherwise a
// classic message box, centred on the screen's work area.
void ShowBox(HWND owner, std::string_view message, bool error);

// The system's open-file dialog, modal to `owner`.
std::optional<form::OpenDialogChoice> ExecuteOpenDialog(HWND owner,
                                                        const form::OpenDialogPreset& preset);

// Selects the whole text of `area` and puts it on the clipboard as text that
// any program reads as Unicode text, each line break as the text has it,
// after checking that the machine can give the memory for the copy; `owner`
// owns the clipboard meanwhile.
void CopyWholeText(HWND owner, const scintilla::ScintillaEditor& area, form::MemoryGauge& memory);

}  // namespace morvelin::window_win32
