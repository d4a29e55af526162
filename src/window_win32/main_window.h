#pragma once

#include <windows.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "envelope/sinks.h"
#include "form/form_view.h"
#include "form/memory_gauge.h"
#include "form/sample_file_run.h"
#include "form/sample_form.h"
#include "scintilla/scintilla_editor.h"

namespace morvelin::window_win32 {

// What the window's commands reach the outside through. The caller owns them;
// they must outlive the window.
struct WindowServices {
  envelope::HighResolutionCounter& counter;         // times each run
  envelope::HighResolutionCounter& progress_clock;  // paces the progress bar
  form::MemoryGauge& memory;
  form::SampleLoader& samples;
  form::UserLocale& locale;
};

// The main window on the Win32 API, built from its design: the open button at
// the top, the progress bar under it, the text area (a Scintilla control)
// holding the instructions, the copy button at the bottom. A tool-window
// border of fixed size with a close button only, and a taskbar button of its
// own. The window owns its controls; what its commands do is the form's
// (SampleForm), and the window is its view.
class TForm1 final : public form::FormView {
 public:
  // Needs Scintilla's window class registered (Scintilla_RegisterClasses)
  // and the common controls initialised. Throws ConversionError when the
  // window cannot be made.
  TForm1(const WindowServices& services, HINSTANCE instance);
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;
  ~TForm1() override;

  // Shows the window, the focus on the first control in tab order.
  void Show(int show_command);
  // Runs the message loop until the window has been closed.
  int RunMessageLoop();

  form::TextAreaDocuments& TextArea() override;
  void SetTextAreaRedraw(bool on) override;
  void ShowProgress(const form::ProgressBarState& state) override;
  void SetVisible(form::FormButton button, bool visible) override;
  void ShowInformation(std::string_view message) override;
  void ShowError(std::string_view message) override;
  std::optional<form::OpenDialogChoice> ExecuteOpenDialog(
      const form::OpenDialogPreset& preset) override;
  void CopyWholeText() override;

  HWND Form1 = nullptr;
  HWND Button1 = nullptr;  // "COPY TO CLIPBOARD"
  HWND Button3 = nullptr;  // "OPEN 8BITS MONO 11KHz or 22KHz RAW SAMPLE WAVE"
  HWND ProgressBar1 = nullptr;
  HWND RichEdit1 = nullptr;  // the instructions, later the envelope document

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void CreateControls(HINSTANCE instance);
  void LayOut(UINT dpi, const RECT* suggested);
  void FormCreate();
  void Rename(const std::wstring& name);

  WindowServices services_;
  std::wstring component_name_ = L"Form1";
  HFONT font_ = nullptr;    // the window's, for the buttons
  HWND focused_ = nullptr;  // the control to give the focus back to
  std::optional<scintilla::ScintillaEditor> text_area_;
  std::unique_ptr<scintilla::ScintillaDocuments> documents_;
  std::unique_ptr<form::SampleForm> form_;
};

}  // namespace morvelin::window_win32
