#pragma once

class QsciScintilla;

namespace morvelin::form {
class MemoryGauge;
}  // namespace morvelin::form

namespace morvelin::window_qt {

class LargeSelectionServer;

// Selects the whole text of `area` and puts it on the clipboard, and on the
// system's selection where there is one (X11's PRIMARY, which a selection of
// the whole text claims), as one UTF-8 copy that both share. The editor's own
// select-all and copy would make one UTF-16 copy for the selection and one
// more, besides a UTF-8 one, for the clipboard. Throws ConversionError,
// with the clipboard unchanged, when the machine cannot give the memory.
// Other programs then read a large text from `selections` in pieces.
void CopyWholeText(QsciScintilla& area, form::MemoryGauge& memory,
                   LargeSelectionServer& selections);

}  // namespace morvelin::window_qt
