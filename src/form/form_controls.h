#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sinks.h"

namespace morvelin {

// The window's controls and dialogs as the form drives them. Each window
// toolkit's skin implements these on its widgets; the form decides what they
// show and when.

// The text area: each run writes its document through a sink of its own,
// which rolls the area back to what it showed before the run when the run
// fails (see TextSink).
class TextArea {
 public:
  virtual ~TextArea() = default;
  virtual std::unique_ptr<TextSink> TextSinkForRun() = 0;
};

// A progress sink that can put back the range and position the bar had when
// the sink was made.
class RestorableProgressSink : public ProgressSink {
 public:
  virtual void Restore() = 0;
};

class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  virtual std::unique_ptr<RestorableProgressSink> ProgressSinkForRun() = 0;
};

enum class FormButton { kCopy, kOpen };

class FormButtons {
 public:
  virtual ~FormButtons() = default;
  virtual void SetVisible(FormButton button, bool visible) = 0;
};

// Boxes captioned with the application title, modal to the window; each
// returns once the user has closed it. Messages are UTF-8.
class FormBoxes {
 public:
  virtual ~FormBoxes() = default;
  // One OK button, no icon.
  virtual void ShowInformation(std::string_view message) = 0;
  // The error icon and one OK button; `message` is shown as it is given.
  virtual void ShowError(std::string_view message) = 0;
};

// How the open dialog opens: on the last accepted file and its filter, or on
// an empty name and the first filter before any.
struct OpenDialogPreset {
  std::filesystem::path path;
  std::size_t filter = 0;  // an index into kSampleFilters
};

struct OpenDialogChoice {
  std::filesystem::path path;
  std::size_t filter = 0;
};

// The open-file dialog, titled and filtered as designed; any name may be
// accepted, of an existing file or not.
class OpenDialog {
 public:
  virtual ~OpenDialog() = default;
  // Nothing when the user cancels.
  virtual std::optional<OpenDialogChoice> Execute(const OpenDialogPreset& preset) = 0;
};

// Selects the text area's whole text and copies it to the clipboard through
// the area's own copy; throws ConversionError, with the clipboard unchanged,
// when it cannot.
class ClipboardCopy {
 public:
  virtual ~ClipboardCopy() = default;
  virtual void CopyWholeText() = 0;
};

// The user's decimal separator (UTF-8), asked at each summary.
class UserLocale {
 public:
  virtual ~UserLocale() = default;
  virtual std::string DecimalSeparator() = 0;
};

// A skin's controls and dialogs. The skin owns them; they outlive the form.
struct FormControls {
  TextArea& text_area;
  ProgressBar& progress_bar;
  FormButtons& buttons;
  FormBoxes& boxes;
  OpenDialog& open_dialog;
  ClipboardCopy& clipboard;
};

}  // namespace morvelin
