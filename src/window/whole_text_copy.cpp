#include "whole_text_copy.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QMimeData>
#include <QString>

#include <cstdint>
#include <cstring>
#include <new>

#include "conversion_error.h"
#include "editor_calls.h"
#include "large_selection_server.h"
#include "memory_gauge.h"
#include "system_memory.h"

namespace morvelin {
namespace {

// The editor keeps its text in two parts around a gap where the last edit
// was; each is read where it lies, so the gap need not move.
QByteArray WholeText(const EditorCalls& editor) {
  const std::intptr_t length = editor(QsciScintillaBase::SCI_GETLENGTH);
  const std::intptr_t gap = editor(QsciScintillaBase::SCI_GETGAPPOSITION);
  QByteArray text(length, Qt::Uninitialized);
  PreferLargePages(text.data(), static_cast<std::size_t>(length));
  const auto copy = [&](std::intptr_t from, std::intptr_t count) {
    if (count == 0) return;
    std::memcpy(text.data() + from,
                editor.Pointer<const char>(QsciScintillaBase::SCI_GETRANGEPOINTER,
                                           static_cast<std::uintptr_t>(from), count),
                static_cast<std::size_t>(count));
  };
  copy(0, gap);
  copy(gap, length - gap);
  return text;
}

QMimeData* PlainText(const QByteArray& text) {
  auto* data = new QMimeData;
  data->setData(QStringLiteral("text/plain"), text);
  return data;
}

}  // namespace

void CopyWholeText(QsciScintilla& area, MemoryGauge& memory, LargeSelectionServer& selections) {
  const EditorCalls editor(area);
  const std::intptr_t length = editor(QsciScintillaBase::SCI_GETLENGTH);
  CheckMemoryFor(memory, length, "a copy of the text area");
  // The gauge is the system's word; the allocation may still be refused
  // (under an address-space limit, say). Nothing has changed by then.
  QByteArray text;
  QMimeData* on_clipboard = nullptr;
  try {
    text = WholeText(editor);
    on_clipboard = PlainText(text);
  } catch (const std::bad_alloc&) {
    throw ConversionError("There is not enough memory for a copy of the text area.");
  }

  // The editor's select-all would claim the system's selection with a copy of
  // its own. Selecting this way claims nothing, so the editor's widget is told
  // of the selection as its select-all would tell it.
  editor(QsciScintillaBase::SCI_CLEARSELECTIONS);
  editor(QsciScintillaBase::SCI_SETSELECTIONNANCHOR, 0, length);
  editor(QsciScintillaBase::SCI_SETSELECTIONNCARET, 0, 0);
  emit area.QSCN_SELCHANGED(length > 0);

  QClipboard* clipboard = QApplication::clipboard();
  clipboard->setMimeData(on_clipboard, QClipboard::Clipboard);
  QMimeData* on_selection = nullptr;
  if (clipboard->supportsSelection()) {
    on_selection = PlainText(text);
    clipboard->setMimeData(on_selection, QClipboard::Selection);
  }
  selections.Offer(on_clipboard, on_selection);
}

}  // namespace morvelin
