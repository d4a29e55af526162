#include "window_sinks.h"

#include <Qsci/qsciscintilla.h>

#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include <algorithm>
#include <new>

#include "conversion_error.h"
#include "editor_calls.h"
#include "text_area_room.h"

namespace morvelin {
namespace {

// Besides letting the standard library's exceptions through, the editor notes
// some failures to take a text (out of memory) in its status, keeping what it
// could.
bool EditorFailed(QsciScintillaBase& editor) {
  const long status = editor.SendScintilla(QsciScintillaBase::SCI_GETSTATUS);
  if (status == QsciScintillaBase::SC_STATUS_OK ||
      status >= QsciScintillaBase::SC_STATUS_WARN_START) {
    return false;
  }
  editor.SendScintilla(QsciScintillaBase::SCI_SETSTATUS,
                       static_cast<unsigned long>(QsciScintillaBase::SC_STATUS_OK));
  return true;
}

// `envelope` names what the text area was to hold.
[[noreturn]] void ThrowTextAreaFull(const std::string& envelope) {
  throw TextAreaCannotHold(envelope);
}

// Runs an editor call that may run out of memory. The editor lets the
// standard library's exception through; the user is told what it means.
template <typename Call>
void TakingMemory(const std::string& envelope, const Call& call) {
  try {
    call();
  } catch (const std::bad_alloc&) {
    ThrowTextAreaFull(envelope);
  }
}

// Puts `document` in the editor. The line break the Enter key types belongs to
// the document, and stays the editor's.
void ShowDocument(QsciScintilla& editor, void* document) {
  const QsciScintilla::EolMode line_end = editor.eolMode();
  editor.SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0UL, document);
  editor.setEolMode(line_end);
}

// Large enough that the editor's per-call work does not count.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

// Room left in the new document beyond its text: the user's edits by hand
// then need no new buffer at once.
constexpr std::int64_t kRoomForEdits = std::int64_t{64} << 10;

// The editor's line index: a 32-bit start per line, in a buffer that grows by
// up to a third and is copied when it does, so briefly two of them.
constexpr std::int64_t kLineIndexBytesPerLine = 10;

}  // namespace

EditorTextSink::EditorTextSink(QsciScintilla& editor, MemoryGauge& memory)
    : editor_(editor),
      memory_(memory),
      line_end_(editor.eolMode() == QsciScintilla::EolWindows ? "\r\n"
                : editor.eolMode() == QsciScintilla::EolMac   ? "\r"
                                                              : "\n") {}

EditorTextSink::~EditorTextSink() {
  if (previous_ != nullptr) {
    editor_.SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, previous_);
  }
}

void EditorTextSink::Prepare(const std::string& name, const DocumentSize& size) {
  envelope_ = EnvelopeOf(name);
  const TextAreaRoom room{
      .line_break_characters = static_cast<std::int64_t>(line_end_.size()),
      .largest_characters = kLargestEditorDocumentBytes,
      .bytes_per_character = 1,
      .bytes_per_line = kLineIndexBytesPerLine,
      .extra_bytes = kRoomForEdits + static_cast<std::int64_t>(kChunkBytes),
  };
  document_bytes_ = CheckTextAreaRoom(room, size, envelope_, memory_);
}

void EditorTextSink::BeginUpdate() {
  editor_.setUpdatesEnabled(false);
  updating_ = true;
  chunk_.reserve(kChunkBytes);
  TakingMemory(envelope_, [this] {
    builder_ = std::make_unique<QsciScintillaBase>();
    const EditorCalls builder(*builder_);
    void* document =
        builder.Pointer<void>(QsciScintillaBase::SCI_CREATEDOCUMENT,
                              static_cast<std::uintptr_t>(document_bytes_ + kRoomForEdits),
                              QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE);
    builder(QsciScintillaBase::SCI_SETDOCPOINTER, 0, reinterpret_cast<std::intptr_t>(document));
    builder(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0, reinterpret_cast<std::intptr_t>(document));
    builder(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);
    builder(QsciScintillaBase::SCI_SETMODEVENTMASK, 0);
  });
}

// The new document starts empty; the text area's own goes when it is replaced.
void EditorTextSink::Clear() { chunk_.clear(); }

void EditorTextSink::AppendLine(std::string_view line) {
  if (updating_) {
    if (chunk_.size() + line.size() + line_end_.size() > kChunkBytes) Flush();
    chunk_.append(line).append(line_end_);
    return;
  }
  std::string shown(line);
  shown += line_end_;
  TakingMemory(envelope_, [&] {
    // Appended to the finished document, not an edit of the user's to undo.
    editor_.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, false);
    editor_.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, shown.size(), shown.c_str());
    editor_.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, true);
  });
  if (EditorFailed(editor_)) ThrowTextAreaFull(envelope_);
}

void EditorTextSink::Flush() {
  TakingMemory(envelope_, [this] {
    builder_->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, chunk_.size(), chunk_.data());
  });
  if (EditorFailed(*builder_)) ThrowTextAreaFull(envelope_);
  chunk_.clear();
}

void EditorTextSink::EndUpdate() {
  Flush();
  std::string().swap(chunk_);
  const EditorCalls builder(*builder_);
  void* document = builder.Pointer<void>(QsciScintillaBase::SCI_GETDOCPOINTER);
  previous_ = editor_.SendScintillaPtrResult(QsciScintillaBase::SCI_GETDOCPOINTER);
  editor_.SendScintilla(QsciScintillaBase::SCI_ADDREFDOCUMENT, 0UL, previous_);
  TakingMemory(envelope_, [&] { ShowDocument(editor_, document); });
  builder_.reset();
  editor_.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, true);
  if (EditorFailed(editor_)) ThrowTextAreaFull(envelope_);
  updating_ = false;
  editor_.setUpdatesEnabled(true);
}

void EditorTextSink::Rollback() {
  builder_.reset();
  std::string().swap(chunk_);
  if (previous_ != nullptr) {
    ShowDocument(editor_, previous_);
    editor_.SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, previous_);
    previous_ = nullptr;
  }
  updating_ = false;
  editor_.setUpdatesEnabled(true);
}

ProgressBarSink::ProgressBarSink(QProgressBar& bar)
    : bar_(bar), minimum_(bar.minimum()), maximum_(bar.maximum()), value_(bar.value()) {}

void ProgressBarSink::SetMinimum(std::int32_t minimum) { bar_.setMinimum(minimum); }

void ProgressBarSink::SetMaximum(std::int32_t maximum) {
  if (maximum < bar_.minimum()) {
    throw ConversionError("Progress bar maximum " + std::to_string(maximum) +
                          " is below its minimum.");
  }
  bar_.setMaximum(maximum);
  last_ = maximum;
  // The bar repaints once it has moved by more than chunk / groove of its
  // range since it was last painted.
  QStyleOptionProgressBar option;
  option.initFrom(&bar_);
  option.state |= QStyle::State_Horizontal;
  option.minimum = bar_.minimum();
  option.maximum = maximum;
  option.progress = bar_.value();
  option.textVisible = bar_.isTextVisible();
  const std::int64_t chunk =
      bar_.style()->pixelMetric(QStyle::PM_ProgressBarChunkWidth, &option, &bar_);
  const std::int64_t groove =
      bar_.style()->subElementRect(QStyle::SE_ProgressBarGroove, &option, &bar_).width();
  const std::int64_t steps = std::int64_t{maximum} - bar_.minimum();
  step_ = groove > 0 ? chunk * steps / groove + 1 : 1;
  next_shown_ = bar_.minimum();
}

void ProgressBarSink::SetPosition(std::int32_t position) {
  if (position < next_shown_ && position != last_) return;
  bar_.setValue(position);
  next_shown_ = std::int64_t{position} + step_;
}

void ProgressBarSink::Restore() {
  bar_.setRange(minimum_, maximum_);
  bar_.setValue(value_);
}

HiddenButtonsBusyIndicator::HiddenButtonsBusyIndicator(QPushButton& copy_button,
                                                       QPushButton& open_button)
    : copy_button_(copy_button), open_button_(open_button) {}

void HiddenButtonsBusyIndicator::EnterBusy() {
  copy_button_.setVisible(false);
  open_button_.setVisible(false);
}

}  // namespace morvelin
