#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "form_controls.h"
#include "memory_gauge.h"
#include "sinks.h"

class QProgressBar;
class QPushButton;
class QsciScintilla;
class QsciScintillaBase;

namespace morvelin {

// The largest document the text area takes, in bytes: the editor counts the
// positions of a document made without its large-document option in 32-bit
// signed integers.
inline constexpr std::int64_t kLargestEditorDocumentBytes =
    std::numeric_limits<std::int32_t>::max();

// The conversion's text sink on the window's text area. The document is built
// in a fresh editor document of its own, which is given its exact size at once
// and filled in large chunks, and which takes the text area's place when the
// update ends; until then the text area keeps its own document, unchanged.
// Rolling back before that point only drops the new document; after it, the
// previous one, kept until the sink goes, is put back. Nothing is copied.
//
// Prepare refuses, before anything changes, a document larger than the text
// area holds or than the memory the machine can give. The previous document
// and whatever is on the clipboard stay in memory while the new one is built:
// the machine's available memory already leaves them out.
class EditorTextSink final : public TextSink {
 public:
  EditorTextSink(QsciScintilla& editor, MemoryGauge& memory);
  EditorTextSink(const EditorTextSink&) = delete;
  EditorTextSink& operator=(const EditorTextSink&) = delete;
  ~EditorTextSink() override;

  void Prepare(const std::string& name, const DocumentSize& size) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void Clear() override;
  void AppendLine(std::string_view line) override;
  void Rollback() override;

 private:
  void Flush();

  QsciScintilla& editor_;
  MemoryGauge& memory_;
  std::string_view line_end_;
  std::int64_t document_bytes_ = 0;
  std::string envelope_ = "the envelope";  // how messages name the document
  // An editor of its own for the new document while it is built, so that the
  // text area is not touched until the document is complete.
  std::unique_ptr<QsciScintillaBase> builder_;
  void* previous_ = nullptr;  // the text area's document before this run's
  std::string chunk_;
  bool updating_ = false;
};

// The progress sink on the window's progress bar. The run reports every byte,
// but each move of a QProgressBar costs about a microsecond (it asks its style
// whether the move shows), many times the cost of a Point line. The bar
// repaints only once it has moved by a chunk of its groove (at its ends
// always), so the sink moves it only there: the bar shows what it would show
// if it were moved for every byte, repainted at the same positions. The rule
// is QProgressBar's own for a horizontal bar without text.
// Restore puts back the range and position the bar had when the sink was made.
class ProgressBarSink final : public RestorableProgressSink {
 public:
  explicit ProgressBarSink(QProgressBar& bar);

  void SetMinimum(std::int32_t minimum) override;
  void SetMaximum(std::int32_t maximum) override;
  void SetPosition(std::int32_t position) override;
  void Restore() override;

 private:
  QProgressBar& bar_;
  int minimum_;
  int maximum_;
  int value_;
  std::int32_t last_ = 0;  // the maximum, which is always shown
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
