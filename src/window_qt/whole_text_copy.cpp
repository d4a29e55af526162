#include "window_qt/whole_text_copy.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QMimeData>
#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "envelope/conversion_error.h"
#include "form/memory_gauge.h"
#include "memory/system_memory.h"
#include "scintilla/scintilla_editor.h"
#include "window_qt/large_selection_server.h"
#include "window_qt/scintilla_qt.h"

namespace morvelin::window_qt {
namespace {

QByteArray WholeText(const scintilla::ScintillaEditor& editor) {
  const std::array<std::string_view, 2> parts = editor.WholeText();
  QByteArray text(static_cast<qsizetype>(parts[0].size() + parts[1].size()), Qt::Uninitialized);
  memory::PreferLargePages(text.data(), static_cast<std::size_t>(text.size()));
  if (!parts[0].empty()) std::memcpy(text.data(), parts[0].data(), parts[0].size());
  if (!parts[1].empty()) {
    std::memcpy(text.data() + parts[0].size(), parts[1].data(), parts[1].size());
  }
  return text;
}

QMimeData* PlainText(const QByteArray& text) {
  auto* data = new QMimeData;
  data->setData(QStringLiteral("text/plain"), text);
  return data;
}

}  // namespace

void CopyWholeText(QsciScintilla& area, form::MemoryGauge& memory,
                   LargeSelectionServer& selections) {
  const scintilla::ScintillaEditor editor = EditorOf(area);
  const std::intptr_t length = editor(scintilla::message::kGetLength);
  form::CheckMemoryFor(memory, length, "a copy of the text area");
  // The gauge is the system's word; the allocation may still be refused
  // (under an address-space limit, say). Nothing has changed by then.
  QByteArray text;
  QMimeData* on_clipboard = nullptr;
  try {
    text = WholeText(editor);
    on_clipboard = PlainText(text);
  } catch (const std::bad_alloc&) {
    throw envelope::ConversionError("There is not enough memory for a copy of the text area.");
  }

  // The editor's select-all would claim the system's selection with a copy of
  // its own. Selecting this way claims nothing, so the editor's widget is told
  // of the selection as its select-all would tell it.
  editor.SelectAll();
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

}  // namespace morvelin::window_qt
