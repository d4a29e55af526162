#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "form/text_area_room.h"

namespace morvelin::form {

// The text area's documents, as a run puts its new one in place: the one the
// area shows is kept aside while the new one is shown, until the run is over,
// so that a run that fails afterwards can put it back. Each skin implements
// this on its editor (both skins' is Scintilla: ScintillaDocuments).
class TextAreaDocuments {
 public:
  virtual ~TextAreaDocuments() = default;
  // What the area needs to hold a document, its own costs alone.
  virtual TextAreaRoom Room() = 0;
  // Shows a new document holding `text` (whole lines, each with Room()'s line
  // break) in place of the one shown, which is kept aside. False when the
  // area could not take it whole; PutBack then still puts the old one back.
  virtual bool Replace(std::string_view text) = 0;
  // Adds `text` at the end of the document shown, not as an edit the user
  // could undo. False when the area could not take it whole.
  virtual bool Append(std::string_view text) = 0;
  // Shows the document kept aside by the last Replace again, if there is one.
  virtual void PutBack() = 0;
  // Lets go of the document kept aside, if there is one.
  virtual void ReleasePrevious() = 0;
};

enum class FormButton { kCopy, kOpen };

struct ProgressBarState {
  std::int32_t minimum = 0;
  std::int32_t maximum = 100;
  std::int32_t position = 0;
  bool operator==(const ProgressBarState&) const = default;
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

// The window as the form drives it. Each toolkit's skin implements this on
// its widgets and dialogs; the form decides what they show and when. Boxes
// are captioned with the application title and modal to the window, and
// return once the user has closed them; texts are UTF-8.
class FormView {
 public:
  virtual ~FormView() = default;

  virtual TextAreaDocuments& TextArea() = 0;
  // Stops the text area's painting, or lets it paint again, at once: the run
  // lets no paint message through.
  virtual void SetTextAreaRedraw(bool on) = 0;
  // Shows the progress bar at `state` and paints it at once.
  virtual void ShowProgress(const ProgressBarState& state) = 0;
  virtual void SetVisible(FormButton button, bool visible) = 0;
  // One OK button, no icon.
  virtual void ShowInformation(std::string_view message) = 0;
  // The error icon and one OK button; `message` is shown as it is given.
  virtual void ShowError(std::string_view message) = 0;
  // The open-file dialog, titled and filtered as designed; any name may be
  // accepted, of an existing file or not. Nothing when the user cancels.
  virtual std::optional<OpenDialogChoice> ExecuteOpenDialog(const OpenDialogPreset& preset) = 0;
  // Selects the text area's whole text and puts it on the clipboard; throws
  // ConversionError, with the clipboard unchanged, when it cannot.
  virtual void CopyWholeText() = 0;
};

// The user's decimal separator (UTF-8), asked at each summary.
class UserLocale {
 public:
  virtual ~UserLocale() = default;
  virtual std::string DecimalSeparator() = 0;
};

}  // namespace morvelin::form
