// Tells what the system knows of the running window captioned "MORVELIN",
// for the end-to-end test, which sees only X11's side of it:
//   window_facts layout    the caption, styles, client size, controls, focus
//   window_facts center N  the screen point at the middle of control N (1-4)
//   window_facts box       the text of the open box captioned "Morvelin"
//   window_facts boxplace  where that box's middle is against the middle of
//                          the screen's work area: "centred", or both points
//   window_facts state     which buttons show, and the progress bar
// Exits 1 when the window or the box is not there.
#include <windows.h>
// The common controls after windows.h.
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "window_win32/handle_cast.h"

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                        nullptr, nullptr);
  return utf8;
}

std::wstring Text(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::string ClassName(HWND window) {
  wchar_t name[256] = {};
  ::GetClassNameW(window, name, 256);
  return Utf8(name);
}

// The main window's controls in the order they were made, which is their
// tab order.
std::vector<HWND> Controls(HWND form) {
  std::vector<HWND> controls;
  for (HWND child = ::GetWindow(form, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    controls.push_back(child);
  }
  return controls;
}

RECT InClient(HWND form, HWND control) {
  RECT rect{};
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int Layout(HWND form) {
  std::printf("caption %s\n", Utf8(Text(form)).c_str());
  const LONG_PTR style = ::GetWindowLongPtrW(form, GWL_STYLE);
  const LONG_PTR extended = ::GetWindowLongPtrW(form, GWL_EXSTYLE);
  std::printf("toolwindow %d\n", (extended & WS_EX_TOOLWINDOW) != 0 ? 1 : 0);
  std::printf("appwindow %d\n", (extended & WS_EX_APPWINDOW) != 0 ? 1 : 0);
  std::printf("sizing %d\n", (style & WS_THICKFRAME) != 0 ? 1 : 0);
  std::printf("minimize %d\n", (style & WS_MINIMIZEBOX) != 0 ? 1 : 0);
  std::printf("maximize %d\n", (style & WS_MAXIMIZEBOX) != 0 ? 1 : 0);
  std::printf("dpi %u\n", ::GetDpiForWindow(form));
  RECT client{};
  ::GetClientRect(form, &client);
  std::printf("client %ld %ld\n", client.right, client.bottom);
  int number = 1;
  for (HWND control : Controls(form)) {
    const RECT rect = InClient(form, control);
    std::printf("control%d %s %ld %ld %ld %ld \"%s\"\n", number, ClassName(control).c_str(),
                rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                Utf8(Text(control)).c_str());
    ++number;
  }
  // The focus belongs to the window's thread.
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  ::GetGUIThreadInfo(::GetWindowThreadProcessId(form, nullptr), &thread);
  number = 1;
  for (HWND control : Controls(form)) {
    if (control == thread.hwndFocus) std::printf("focus control%d\n", number);
    ++number;
  }
  return 0;
}

int Center(HWND form, int number) {
  const std::vector<HWND> controls = Controls(form);
  if (number < 1 || number > static_cast<int>(controls.size())) return 1;
  RECT rect{};
  ::GetWindowRect(controls[static_cast<std::size_t>(number - 1)], &rect);
  std::printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  return 0;
}

int State(HWND form) {
  const std::vector<HWND> controls = Controls(form);
  for (HWND control : controls) {
    if (ClassName(control) == "msctls_progress32") {
      // Asked without a structure, which could not cross into the window's
      // process.
      std::printf("progress %ld %ld %ld\n",
                  static_cast<long>(::SendMessageW(control, PBM_GETRANGE, TRUE, 0)),
                  static_cast<long>(::SendMessageW(control, PBM_GETRANGE, FALSE, 0)),
                  static_cast<long>(::SendMessageW(control, PBM_GETPOS, 0, 0)));
    } else if (ClassName(control) == "Button") {
      std::printf("button \"%s\" %s\n", Utf8(Text(control)).c_str(),
                  ::IsWindowVisible(control) ? "shown" : "hidden");
    }
  }
  return 0;
}

// The top-level window captioned exactly `caption` (FindWindow ignores case,
// and the boxes are captioned "Morvelin").
HWND TopLevel(const wchar_t* caption) {
  struct Search {
    const wchar_t* caption;
    HWND found;
  } search{caption, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* wanted = morvelin::window_win32::FromInteger<Search*>(data);
        if (Text(window) != wanted->caption) return TRUE;
        wanted->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A message box is a dialog whose text is its one static control with text
// (Windows numbers it 0xFFFF, wine 100); a task dialog draws its text itself
// and is not read here.
int Box() {
  const HWND box = TopLevel(L"Morvelin");
  if (box == nullptr) return 1;
  for (HWND child : Controls(box)) {
    if (ClassName(child) == "Static" && !Text(child).empty()) {
      std::printf("%s\n", Utf8(Text(child)).c_str());
      return 0;
    }
  }
  return 1;
}

// The box is centred when its middle and the work area's are no more than a
// pixel apart (an odd size halves unevenly).
int BoxPlace() {
  const HWND box = TopLevel(L"Morvelin");
  if (box == nullptr) return 1;
  RECT rect{};
  ::GetWindowRect(box, &rect);
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const long box_x = (rect.left + rect.right) / 2;
  const long box_y = (rect.top + rect.bottom) / 2;
  const long work_x = (work.left + work.right) / 2;
  const long work_y = (work.top + work.bottom) / 2;
  if (std::labs(box_x - work_x) <= 1 && std::labs(box_y - work_y) <= 1) {
    std::printf("centred\n");
  } else {
    std::printf("box middle %ld %ld, work area middle %ld %ld\n", box_x, box_y, work_x, work_y);
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Coordinates as the window itself has them, not scaled for a program that
  // knows nothing of resolutions.
  ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  if (argc < 2) return 2;
  const std::wstring command = argv[1];
  if (command == L"box") return Box();
  if (command == L"boxplace") return BoxPlace();
  const HWND form = TopLevel(L"MORVELIN");
  if (form == nullptr) return 1;
  if (command == L"layout") return Layout(form);
  if (command == L"state") return State(form);
  if (command == L"center" && argc == 3) return Center(form, _wtoi(argv[2]));
  return 2;
}
