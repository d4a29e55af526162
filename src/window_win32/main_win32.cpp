#include <windows.h>
// The common controls and Scintilla after windows.h.
#include <Scintilla.h>
#include <commctrl.h>

#include <exception>
#include <string>

#include "form/form_design.h"
#include "form/memory_gauge.h"
#include "window_win32/main_window.h"
#include "window_win32/system_services.h"
#include "window_win32/wide_text.h"

namespace {

int ShowStartError(const std::string& message) {
  ::MessageBoxW(nullptr,
                morvelin::window_win32::Widened(morvelin::form::ErrorDisplayText(message)).c_str(),
                morvelin::window_win32::Widened(morvelin::form::kApplicationTitle).c_str(),
                MB_OK | MB_ICONERROR);
  return 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int show_command) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
  ::InitCommonControlsEx(&controls);
  // The text area is Scintilla, linked in.
  if (Scintilla_RegisterClasses(instance) == 0) {
    return ShowStartError("Cannot register the text area's window class.");
  }

  try {
    morvelin::window_win32::PerformanceCounter counter;
    morvelin::window_win32::PerformanceCounter progress_clock;
    morvelin::form::SystemMemoryGauge memory;
    morvelin::window_win32::WriterDenyingLoader samples;
    morvelin::window_win32::WindowsUserLocale locale;
    morvelin::window_win32::TForm1 Form1({counter, progress_clock, memory, samples, locale},
                                         instance);
    Form1.Show(show_command);
    return Form1.RunMessageLoop();
  } catch (const std::exception& error) {
    return ShowStartError(error.what());
  }
}
