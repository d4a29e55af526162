#include <windows.h>
// The common controls and themes after windows.h, which they build on.
#include <Scintilla.h>
#include <commctrl.h>
#include <commdlg.h>
#include <uxtheme.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "envelope/conversion_error.h"
#include "form/form_design.h"
#include "window_win32/controls.h"
#include "window_win32/handle_cast.h"
#include "window_win32/wide_text.h"

namespace morvelin::window_win32 {

#define MORVELIN_CHECK_SCINTILLA_NUMBER(ours, theirs) \
  static_assert(scintilla::message::ours == (theirs), #theirs);
MORVELIN_SCINTILLA_NUMBERS(MORVELIN_CHECK_SCINTILLA_NUMBER)
#undef MORVELIN_CHECK_SCINTILLA_NUMBER

namespace {

// Room for the longest path the dialog can return.
constexpr std::size_t kPathRoom = 32768;

// Another program may hold the clipboard open for a moment.
constexpr int kClipboardTries = 10;
constexpr DWORD kClipboardWaitMilliseconds = 20;

// Scintilla's font sizes are in hundredths of a point.
constexpr int kHundredthsPerInch = 72 * 100;

std::intptr_t Argument(const void* pointer) { return std::bit_cast<std::intptr_t>(pointer); }

COLORREF SystemColour(int which) { return ::GetSysColor(which); }

// The window moved so that its middle is the middle of `area`.
void CentreOn(HWND window, const RECT& area) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  const LONG width = rect.right - rect.left;
  const LONG height = rect.bottom - rect.top;
  ::SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT WorkAreaNearest(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  return monitor.rcWork;
}

// The task dialog, once made and before it shows, goes to the middle of the
// work area of the monitor nearest its owner (`data`).
HRESULT CALLBACK CentreTaskDialog(HWND dialog, UINT notification, WPARAM /*wparam*/,
                                  LPARAM /*lparam*/, LONG_PTR data) {
  if (notification == TDN_CREATED) CentreOn(dialog, WorkAreaNearest(FromInteger<HWND>(data)));
  return S_OK;
}

// A message box is activated first while it is still hidden: it goes to the
// middle of the screen's work area then, and never again, so that the user
// may move it.
LRESULT CALLBACK CentreMessageBox(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE) {
    const auto box = FromInteger<HWND>(static_cast<std::intptr_t>(wparam));
    std::array<wchar_t, 8> name{};
    ::GetClassNameW(box, name.data(), static_cast<int>(name.size()));
    if (std::wstring_view(name.data()) == L"#32770" && !::IsWindowVisible(box)) {
      RECT work{};
      ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      CentreOn(box, work);
    }
  }
  return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

bool OpenClipboardOf(HWND owner) {
  for (int attempt = 0; attempt < kClipboardTries; ++attempt) {
    if (::OpenClipboard(owner)) return true;
    ::Sleep(kClipboardWaitMilliseconds);
  }
  return false;
}

// The UTF-16 units of UTF-8 `text`, written at `out`; no more than its bytes.
std::size_t Widen(std::string_view text, wchar_t* out) {
  if (text.empty()) return 0;
  // The editor's document holds at most INT_MAX bytes.
  return static_cast<std::size_t>(::MultiByteToWideChar(
      CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out, static_cast<int>(text.size())));
}

// Copies `text` to `out` piece by piece, each piece checked while it is still
// in the cache; false when a byte beyond ASCII is among them.
bool CopyAscii(std::string_view text, char* out) {
  constexpr std::size_t kPiece = std::size_t{64} << 10;
  unsigned char seen = 0;
  for (std::size_t at = 0; at < text.size(); at += kPiece) {
    const std::size_t size = std::min(kPiece, text.size() - at);
    std::memcpy(out + at, text.data() + at, size);
    for (std::size_t i = at; i < at + size; ++i) seen |= static_cast<unsigned char>(out[i]);
  }
  return seen < 0x80;
}

// Memory for the clipboard, freed unless the clipboard takes it.
class ClipboardMemory {
 public:
  // `bytes` of it, or nothing when the system cannot give them.
  explicit ClipboardMemory(std::size_t bytes) : handle_(::GlobalAlloc(GMEM_MOVEABLE, bytes)) {}
  ClipboardMemory(ClipboardMemory&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)) {}
  ClipboardMemory& operator=(ClipboardMemory&&) = delete;
  ~ClipboardMemory() {
    if (handle_ != nullptr) ::GlobalFree(handle_);
  }

  explicit operator bool() const { return handle_ != nullptr; }
  void* Lock() const { return ::GlobalLock(handle_); }
  void Unlock() const { ::GlobalUnlock(handle_); }
  // True when the clipboard took it, in `format`: it is the clipboard's then.
  bool PutOnClipboard(UINT format) {
    if (::SetClipboardData(format, handle_) == nullptr) return false;
    handle_ = nullptr;
    return true;
  }

 private:
  HGLOBAL handle_;
};

struct ClipboardText {
  UINT format;
  ClipboardMemory memory;
};

[[noreturn]] void NoMemoryForTheCopy() {
  throw envelope::ConversionError("There is not enough memory for a copy of the text area.");
}

// The text as CF_TEXT where it is all ASCII, one byte a character: from that,
// Windows gives CF_UNICODETEXT to any program that asks for Unicode text, the
// same characters in every code page. It takes half the memory of UTF-16,
// which matters at a text of a gigabyte and more, in this program and in
// every program that reads it. Any other text goes as CF_UNICODETEXT,
// widened straight into the clipboard's memory. Either way the text is read
// where the editor keeps it: no other copy of it is made.
ClipboardText TextForClipboard(const std::array<std::string_view, 2>& parts,
                               form::MemoryGauge& memory) {
  const std::size_t bytes = parts[0].size() + parts[1].size();
  form::CheckMemoryFor(memory, static_cast<std::int64_t>(bytes + 1), "a copy of the text area");
  {
    ClipboardMemory narrow(bytes + 1);
    if (!narrow) NoMemoryForTheCopy();
    auto* out = static_cast<char*>(narrow.Lock());
    const bool ascii = CopyAscii(parts[0], out) && CopyAscii(parts[1], out + parts[0].size());
    out[bytes] = '\0';
    narrow.Unlock();
    if (ascii) return {CF_TEXT, std::move(narrow)};
  }
  // UTF-8 takes at least as many bytes as UTF-16 takes units.
  const std::size_t room = (bytes + 1) * sizeof(wchar_t);
  form::CheckMemoryFor(memory, static_cast<std::int64_t>(room), "a copy of the text area");
  ClipboardMemory wide(room);
  if (!wide) NoMemoryForTheCopy();
  auto* units = static_cast<wchar_t*>(wide.Lock());
  std::size_t written = Widen(parts[0], units);
  written += Widen(parts[1], units + written);
  units[written] = L'\0';
  wide.Unlock();
  return {CF_UNICODETEXT, std::move(wide)};
}

}  // namespace

scintilla::ScintillaEditor EditorOf(HWND area) {
  return {FromInteger<scintilla::ScintillaEditor::DirectFunction>(
              ::SendMessageW(area, scintilla::message::kGetDirectFunction, 0, 0)),
          static_cast<std::intptr_t>(
              ::SendMessageW(area, scintilla::message::kGetDirectPointer, 0, 0))};
}

// Scintilla makes a font of the size in points at the window's resolution:
// the size is chosen so that it comes out at the design's pixels scaled.
void SetTextAreaFont(const scintilla::ScintillaEditor& area, UINT dpi) {
  const std::string face(form::kDesignFontFace);
  const int pixels = form::FontPixelsAt(static_cast<int>(dpi));
  const int hundredths =
      (pixels * kHundredthsPerInch + static_cast<int>(dpi) / 2) / static_cast<int>(dpi);
  area(SCI_STYLESETFONT, STYLE_DEFAULT, Argument(face.c_str()));
  area(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT, hundredths);
  area(SCI_STYLESETCHARACTERSET, STYLE_DEFAULT, SC_CHARSET_ANSI);
  area(SCI_STYLESETFORE, STYLE_DEFAULT, SystemColour(COLOR_WINDOWTEXT));
  area(SCI_STYLESETBACK, STYLE_DEFAULT, SystemColour(COLOR_WINDOW));
  area(SCI_STYLECLEARALL);
}

void ShowProgressBar(HWND bar, const form::ProgressBarState& state) {
  ::SendMessageW(bar, PBM_SETRANGE32, static_cast<WPARAM>(state.minimum), state.maximum);
  ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(state.position), 0);
  ::UpdateWindow(bar);
}

void ShowBox(HWND owner, std::string_view message, bool error) {
  const std::wstring text = Widened(message);
  const std::wstring title = Widened(form::kApplicationTitle);
  if (::IsAppThemed()) {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = error ? TD_ERROR_ICON : nullptr;
    config.pszContent = text.c_str();
    config.pfCallback = &CentreTaskDialog;
    config.lpCallbackData = std::bit_cast<LONG_PTR>(owner);
    if (SUCCEEDED(::TaskDialogIndirect(&config, nullptr, nullptr, nullptr))) return;
  }
  const HHOOK centring =
      ::SetWindowsHookExW(WH_CBT, &CentreMessageBox, nullptr, ::GetCurrentThreadId());
  ::MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK | (error ? MB_ICONERROR : 0U));
  if (centring != nullptr) ::UnhookWindowsHookEx(centring);
}

// Any name may be typed, of an existing file or not: the run reports one it
// cannot read.
std::optional<form::OpenDialogChoice> ExecuteOpenDialog(HWND owner,
                                                        const form::OpenDialogPreset& preset) {
  std::wstring filters;
  for (const form::SampleFilter& filter : form::kSampleFilters) {
    filters += Widened(filter.name);
    filters += L'\0';
    filters += Widened(filter.pattern);
    filters += L'\0';
  }
  std::wstring file(kPathRoom, L'\0');
  const std::wstring& preset_path = preset.path.native();
  preset_path.copy(file.data(), std::min(preset_path.size(), kPathRoom - 1));
  const std::wstring title = Widened(form::kOpenDialogTitle);

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filters.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(preset.filter + 1);
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrTitle = title.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  if (!::GetOpenFileNameW(&dialog)) {
    const DWORD error = ::CommDlgExtendedError();
    if (error != 0) {
      throw envelope::ConversionError("The open dialog failed (common dialog error " +
                                      std::to_string(error) + ").");
    }
    return std::nullopt;
  }
  return form::OpenDialogChoice{std::filesystem::path(file.c_str()),
                                dialog.nFilterIndex > 0 ? dialog.nFilterIndex - 1U : 0U};
}

void CopyWholeText(HWND owner, const scintilla::ScintillaEditor& area, form::MemoryGauge& memory) {
  ClipboardText text = TextForClipboard(area.WholeText(), memory);
  area.SelectAll();
  if (!OpenClipboardOf(owner)) {
    throw envelope::ConversionError(
        "Cannot copy the text area to the clipboard: another program holds the clipboard open.");
  }
  ::EmptyClipboard();
  const bool taken = text.memory.PutOnClipboard(text.format);
  ::CloseClipboard();
  if (!taken) {
    throw envelope::ConversionError(
        "Cannot copy the text area to the clipboard: the system refused it.");
  }
}

}  // namespace morvelin::window_win32
