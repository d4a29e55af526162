#include "window_sinks.h"

#include <Qsci/qsciscintilla.h>

#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

#include "conversion_error.h"

namespace morvelin {
namespace {

// Turns the editor's modification notices off for one edit. On each notice the
// editor works out the edit's character offset from the start of the text for
// accessibility, so with a large document every edit would cost a scan of the
// whole text (half a second for a million lines).
class QuietEdit {
 public:
  explicit QuietEdit(QsciScintilla& editor)
      : editor_(editor),
        notices_(static_cast<unsigned long>(
            editor.SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK))) {
    editor_.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
  }
  QuietEdit(const QuietEdit&) = delete;
  QuietEdit& operator=(const QuietEdit&) = delete;
  ~QuietEdit() { editor_.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, notices_); }

 private:
  QsciScintilla& editor_;
  unsigned long notices_;
};

// The editor throws nothing: when it cannot take a text (out of memory) it
// keeps what it could and notes the failure in its status.
bool EditorFailed(QsciScintilla& editor) {
  const long status = editor.SendScintilla(QsciScintillaBase::SCI_GETSTATUS);
  if (status == QsciScintillaBase::SC_STATUS_OK ||
      status >= QsciScintillaBase::SC_STATUS_WARN_START) {
    return false;
  }
  editor.SendScintilla(QsciScintillaBase::SCI_SETSTATUS,
                       static_cast<unsigned long>(QsciScintillaBase::SC_STATUS_OK));
  return true;
}

[[noreturn]] void ThrowTextAreaFull() {
  throw ConversionError("The text area cannot hold the envelope: there is not enough memory.");
}

}  // namespace

EditorTextSink::EditorTextSink(QsciScintilla& editor)
    : editor_(editor),
      line_end_(editor.eolMode() == QsciScintilla::EolWindows ? "\r\n"
                : editor.eolMode() == QsciScintilla::EolMac   ? "\r"
                                                              : "\n") {}

void EditorTextSink::BeginUpdate() {
  editor_.setUpdatesEnabled(false);
  updating_ = true;
  gathered_.clear();
}

// The editor is cleared when the gathered lines replace its text.
void EditorTextSink::Clear() { gathered_.clear(); }

void EditorTextSink::AppendLine(std::string_view line) {
  if (updating_) {
    gathered_.append(line).append(line_end_);
    return;
  }
  std::string shown(line);
  shown += line_end_;
  const QuietEdit quiet(editor_);
  editor_.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, shown.size(), shown.c_str());
  if (EditorFailed(editor_)) ThrowTextAreaFull();
}

void EditorTextSink::EndUpdate() {
  const auto length =
      static_cast<std::size_t>(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  shown_before_.resize(length + 1);  // room for the terminating NUL the editor writes
  editor_.SendScintilla(QsciScintillaBase::SCI_GETTEXT, length + 1, shown_before_.data());
  shown_before_.resize(length);
  replaced_ = true;
  if (!SetEditorText(gathered_)) ThrowTextAreaFull();
  std::string().swap(gathered_);
  updating_ = false;
  editor_.setUpdatesEnabled(true);
}

void EditorTextSink::Rollback() {
  std::string().swap(gathered_);
  if (replaced_) SetEditorText(shown_before_);
  std::string().swap(shown_before_);
  updating_ = false;
  editor_.setUpdatesEnabled(true);
}

// Replaces the whole text without recording the old one for undo, which would
// keep a second copy of a large document alive. False when the editor could
// not take it all.
bool EditorTextSink::SetEditorText(const std::string& text) {
  const QuietEdit quiet(editor_);
  editor_.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, false);
  editor_.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, text.c_str());
  editor_.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  editor_.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, true);
  return !EditorFailed(editor_);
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
  step_ = std::max<std::int64_t>(1, (std::int64_t{maximum} - bar_.minimum()) / 1000);
  next_shown_ = bar_.minimum();
}

void ProgressBarSink::SetPosition(std::int32_t position) {
  if (position < next_shown_ && position != bar_.maximum()) return;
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
