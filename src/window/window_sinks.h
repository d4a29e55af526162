#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sinks.h"

class QProgressBar;
class QPushButton;
class QsciScintilla;

namespace morvelin {

// The conversion's text sink on the window's text area. Lines are gathered in
// one buffer while the update lasts and handed to the editor in one piece when
// it ends: appending them one by one to the editor is many times slower. The
// editor itself does not change (nor redraw) until then, so rolling back a run
// that failed before that point only drops the buffer; after it, the text the
// editor held before is put back. An editor that cannot take the text (out of
// memory) refuses it with a ConversionError.
class EditorTextSink final : public TextSink {
 public:
  explicit EditorTextSink(QsciScintilla& editor);

  void BeginUpdate() override;
  void EndUpdate() override;
  void Clear() override;
  void AppendLine(std::string_view line) override;
  void Rollback() override;

 private:
  bool SetEditorText(const std::string& text);

  QsciScintilla& editor_;
  std::string_view line_end_;
  std::string gathered_;
  std::string shown_before_;
  bool updating_ = false;
  bool replaced_ = false;
};

// The progress sink on the window's progress bar. The run reports every byte,
// but the bar is only moved when it has advanced by a thousandth of its range
// (finer than the bar's pixels) and on the last position: each move of a
// QProgressBar costs about a microsecond, many times the cost of a Point line.
// Restore puts back the range and position the bar had when the sink was made.
class ProgressBarSink final : public ProgressSink {
 public:
  explicit ProgressBarSink(QProgressBar& bar);

  void SetMinimum(std::int32_t minimum) override;
  void SetMaximum(std::int32_t maximum) override;
  void SetPosition(std::int32_t position) override;
  void Restore();

 private:
  QProgressBar& bar_;
  int minimum_;
  int maximum_;
  int value_;
  std::int64_t step_ = 1;
  std::int64_t next_shown_ = 0;
};

// Busy: both buttons hidden, the copy button first.
class HiddenButtonsBusyIndicator final : public BusyIndicator {
 public:
  HiddenButtonsBusyIndicator(QPushButton& copy_button, QPushButton& open_button);
  void EnterBusy() override;

 private:
  QPushButton& copy_button_;
  QPushButton& open_button_;
};

}  // namespace morvelin
