#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "form_controls.h"
#include "memory_gauge.h"
#include "sinks.h"

namespace morvelin {

// The most characters the text area takes (EM_EXLIMITTEXT): the last
// position the rich edit control's text object model can name.
inline constexpr std::int64_t kLargestRichEditCharacters = 0x3FFFFFFF;

// The conversion's text sink on the rich edit control. The new document is
// built in a buffer of its own while the control keeps showing the old one,
// and goes into the control in one piece when the update ends; the old text
// is kept until the sink goes, so that a failure afterwards can put it back.
//
// Prepare refuses, before anything changes, a document larger than the
// control's limit or than the memory the machine can give for the buffer,
// the control's copy and the old text together.
class RichEditTextSink final : public TextSink {
 public:
  RichEditTextSink(HWND edit, MemoryGauge& memory);
  RichEditTextSink(const RichEditTextSink&) = delete;
  RichEditTextSink& operator=(const RichEditTextSink&) = delete;
  ~RichEditTextSink() override;

  void Prepare(const std::string& name, const DocumentSize& size) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void Clear() override;
  void AppendLine(std::string_view line) override;
  void Rollback() override;

 private:
  void Redraw(bool on);

  HWND edit_;
  MemoryGauge& memory_;
  std::string envelope_ = "the envelope";  // how messages name the document
  std::int64_t document_characters_ = 0;
  std::wstring building_;
  std::optional<std::wstring> previous_;
  bool updating_ = false;
};

// The progress bar: moved only when the move shows, at least a pixel of its
// width, and at its ends always; each move is painted at once, since the run
// lets no paint message through.
class ProgressBarRunSink final : public RestorableProgressSink {
 public:
  explicit ProgressBarRunSink(HWND bar);

  void SetMinimum(std::int32_t minimum) override;
  void SetMaximum(std::int32_t maximum) override;
  void SetPosition(std::int32_t position) override;
  void Restore() override;

 private:
  void Move(std::int32_t position);

  HWND bar_;
  std::int32_t minimum_before_;
  std::int32_t maximum_before_;
  std::int32_t position_before_;
  std::int32_t minimum_ = 0;
  std::int32_t maximum_ = 0;
  std::int64_t step_ = 1;
  std::int64_t next_shown_ = 0;
};

// Boxes captioned "Morvelin" over `owner`: task dialogs where visual themes
// are on, classic message boxes otherwise.
class WindowsBoxes final : public FormBoxes {
 public:
  explicit WindowsBoxes(HWND owner) : owner_(owner) {}
  void ShowInformation(std::string_view message) override;
  void ShowError(std::string_view message) override;

 private:
  HWND owner_;
};

// The system's open-file dialog, modal to `owner`.
class WindowsOpenDialog final : public OpenDialog {
 public:
  explicit WindowsOpenDialog(HWND owner) : owner_(owner) {}
  std::optional<OpenDialogChoice> Execute(const OpenDialogPreset& preset) override;

 private:
  HWND owner_;
};

// Selects all of the rich edit control's text and copies it through the
// control (WM_COPY), after checking that the machine can hold the copy.
class RichEditCopy final : public ClipboardCopy {
 public:
  RichEditCopy(HWND edit, MemoryGauge& memory) : edit_(edit), memory_(memory) {}
  void CopyWholeText() override;

 private:
  HWND edit_;
  MemoryGauge& memory_;
};

// The characters the rich edit control holds, as GTL_NUMCHARS counts them
// (or, with `crlf`, with every paragraph break counted as two).
std::int64_t RichEditLength(HWND edit, bool crlf);

}  // namespace morvelin
