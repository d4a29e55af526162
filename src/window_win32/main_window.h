#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "controls.h"
#include "form_controls.h"
#include "memory_gauge.h"
#include "sample_file_run.h"
#include "sample_form.h"
#include "sinks.h"

namespace morvelin {

// What the window's commands reach the outside through. The caller owns them;
// they must outlive the window.
struct WindowServices {
  HighResolutionCounter& counter;
  MemoryGauge& memory;
  SampleLoader& samples;
  UserLocale& locale;
};

// The largest sample the window reads: every Point line takes at least 23
// characters with its paragraph break ("    <Point>0,1</Point>"), so the
// document of a larger one could never fit the text area. The text sink
// works out exactly which ones below it fit, before anything changes.
inline constexpr std::int64_t kLargestWindowSampleBytes = kLargestRichEditCharacters / 23;

// The main window on the Win32 API, built from its design: the open button at
// the top, the progress bar under it, the rich edit control holding the
// instructions, the copy button at the bottom. A tool-window border of fixed
// size with a close button only, and a taskbar button of its own. The window
// owns its controls; what its commands do is the form's (SampleForm).
class TForm1 final : public TextArea, public ProgressBar, public FormButtons {
 public:
  // Needs the rich edit control's library (Msftedit.dll) loaded and the
  // common controls initialised. Throws ConversionError when the window
  // cannot be made.
  TForm1(const WindowServices& services, HINSTANCE instance);
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;
  ~TForm1() override;

  // Shows the window, the focus on the first control in tab order.
  void Show(int show_command);
  // Runs the message loop until the window has been closed.
  int RunMessageLoop();

  std::unique_ptr<TextSink> TextSinkForRun() override;
  std::unique_ptr<RestorableProgressSink> ProgressSinkForRun() override;
  void SetVisible(FormButton button, bool visible) override;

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
  HFONT font_ = nullptr;       // the window's, for the buttons
  HFONT area_font_ = nullptr;  // the text area's own, in the ANSI character set
  HWND focused_ = nullptr;     // the control to give the focus back to
  std::filesystem::path dropped_;
  std::unique_ptr<WindowsBoxes> boxes_;
  std::unique_ptr<WindowsOpenDialog> open_dialog_;
  std::unique_ptr<RichEditCopy> copy_;
  std::unique_ptr<SampleForm> form_;
};

}  // namespace morvelin
