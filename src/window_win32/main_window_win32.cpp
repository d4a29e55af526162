#include <windows.h>
// The shell's and OLE's drops and the common controls after windows.h.
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "envelope/conversion_error.h"
#include "form/form_design.h"
#include "window_win32/controls.h"
#include "window_win32/handle_cast.h"
#include "window_win32/main_window.h"
#include "window_win32/wide_text.h"

namespace morvelin::window_win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"Morvelin.TForm1";
constexpr int kButton1Id = 101;
constexpr int kButton3Id = 103;
// Scintilla's window class, under which screen readers know it.
constexpr wchar_t kTextAreaClass[] = L"Scintilla";

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// A tool window's small caption bar, and a taskbar button all the same.
constexpr DWORD kExtendedStyle = WS_EX_TOOLWINDOW | WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

// The buttons' font; the text area has its own (SetTextAreaFont).
HFONT DesignFont(UINT dpi) {
  const std::wstring face = Widened(form::kDesignFontFace);
  return ::CreateFontW(-form::FontPixelsAt(static_cast<int>(dpi)), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                       FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

int TextHeight(HWND window, HFONT font) {
  const HDC context = ::GetDC(window);
  const HGDIOBJ before = ::SelectObject(context, font);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(context, &metrics);
  ::SelectObject(context, before);
  ::ReleaseDC(window, context);
  return metrics.tmHeight;
}

// `font` nothing: the control has its own.
void Place(HWND control, const form::DesignRect& rect, const form::LayoutScale& scale, HFONT font) {
  ::MoveWindow(control, scale(rect.left), scale(rect.top), scale(rect.width), scale(rect.height),
               TRUE);
  if (font != nullptr) ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

// The files of a drop.
std::vector<std::filesystem::path> DroppedFiles(HDROP drop) {
  std::vector<std::filesystem::path> files;
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    ::DragQueryFileW(drop, i, path.data(), length + 1);
    path.resize(length);
    files.emplace_back(path);
  }
  return files;
}

void RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  if (::GetClassInfoExW(instance, kWindowClass, &window_class)) return;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // The taskbar button's icon, the program's own (its resource 1).
  window_class.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  window_class.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
  window_class.lpszClassName = kWindowClass;
  if (::RegisterClassExW(&window_class) == 0) {
    throw envelope::ConversionError("Cannot register the main window's class.");
  }
}

}  // namespace

TForm1::TForm1(const WindowServices& services, HINSTANCE instance) : services_(services) {
  RegisterWindowClass(instance, &TForm1::WindowProcedure);
  Form1 = ::CreateWindowExW(kExtendedStyle, kWindowClass, component_name_.c_str(), kStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                            nullptr, instance, nullptr);
  if (Form1 == nullptr) throw envelope::ConversionError("Cannot create the main window.");
  // Until here the window's messages go to the system's default handling.
  ::SetWindowLongPtrW(Form1, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

  CreateControls(instance);
  LayOut(::GetDpiForWindow(Form1), nullptr);

  form_ = std::make_unique<form::SampleForm>(
      *this, form::FormServices{services_.samples, services_.counter, services_.progress_clock,
                                services_.memory, services_.locale});

  ::DragAcceptFiles(Form1, TRUE);
  FormCreate();
}

TForm1::~TForm1() {
  if (Form1 != nullptr) {
    ::SetWindowLongPtrW(Form1, GWLP_USERDATA, 0);
    ::DestroyWindow(Form1);
  }
  if (font_ != nullptr) ::DeleteObject(font_);
}

// In tab order, which is the order of creation.
void TForm1::CreateControls(HINSTANCE instance) {
  const auto child = [&](const wchar_t* window_class, std::string_view text, DWORD style, int id) {
    const HWND control =
        ::CreateWindowExW(0, window_class, Widened(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0,
                          0, 0, 0, Form1, FromInteger<HMENU>(id), instance, nullptr);
    if (control == nullptr)
      throw envelope::ConversionError("Cannot create the main window's controls.");
    return control;
  };
  Button1 = child(WC_BUTTONW, form::kCopyButtonCaption, WS_TABSTOP | BS_PUSHBUTTON, kButton1Id);
  Button3 = child(WC_BUTTONW, form::kOpenButtonCaption, WS_TABSTOP | BS_PUSHBUTTON, kButton3Id);
  ProgressBar1 = child(PROGRESS_CLASSW, "", 0, 0);
  ShowProgressBar(ProgressBar1, form::ProgressBarState{});

  // No border. The editor shows the selection without the focus too. A file
  // dropped on it goes on to the window, which accepts files: the editor's
  // own drop target, which would take the file's name as text to insert, is
  // revoked (where the system made one at all).
  RichEdit1 = child(kTextAreaClass, "", WS_TABSTOP, 0);
  ::RevokeDragDrop(RichEdit1);
  text_area_ = EditorOf(RichEdit1);
  scintilla::SetUpTextArea(*text_area_, form::InstructionText(text_area_->LineBreak()));
  documents_ = std::make_unique<scintilla::ScintillaDocuments>(*text_area_);
  focused_ = Button1;
}

// The fonts at the screen's resolution, and every length scaled as the font's
// height asks; the client area keeps the designed size in those units.
void TForm1::LayOut(UINT dpi, const RECT* suggested) {
  const HFONT font = DesignFont(dpi);
  const form::LayoutScale scale =
      form::LayoutScaleAt(static_cast<int>(dpi), TextHeight(Form1, font));

  RECT frame{0, 0, scale(form::kClientWidth), scale(form::kClientHeight)};
  ::AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExtendedStyle, dpi);
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  int left = 0;
  int top = 0;
  if (suggested != nullptr) {
    left = suggested->left;
    top = suggested->top;
  } else {
    flags |= SWP_NOMOVE;
  }
  ::SetWindowPos(Form1, nullptr, left, top, frame.right - frame.left, frame.bottom - frame.top,
                 flags);
  Place(Button1, form::kButton1Rect, scale, font);
  Place(Button3, form::kButton3Rect, scale, font);
  Place(ProgressBar1, form::kProgressBar1Rect, scale, font);
  Place(RichEdit1, form::kRichEdit1Rect, scale, nullptr);
  SetTextAreaFont(*text_area_, dpi);

  if (font_ != nullptr) ::DeleteObject(font_);
  font_ = font;
}

// Runs once the window is complete, before it is first shown; the caption
// follows the new name, so the window is never seen as "Form1".
void TForm1::FormCreate() { Rename(Widened(form::kFormName)); }

// A window whose caption is its component name keeps the two together when
// the name changes; a caption set to anything else stays.
void TForm1::Rename(const std::wstring& name) {
  const int length = ::GetWindowTextLengthW(Form1);
  std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
  ::GetWindowTextW(Form1, caption.data(), length + 1);
  caption.resize(static_cast<std::size_t>(length));
  if (caption == component_name_) ::SetWindowTextW(Form1, name.c_str());
  component_name_ = name;
}

void TForm1::Show(int show_command) {
  ::ShowWindow(Form1, show_command);
  ::UpdateWindow(Form1);
  ::SetFocus(focused_);
}

int TForm1::RunMessageLoop() {
  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab leaves the text area as it leaves the other controls; the editor
    // would type it.
    if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && message.hwnd == RichEdit1 &&
        ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_MENU) >= 0) {
      ::SetFocus(::GetNextDlgTabItem(Form1, RichEdit1, ::GetKeyState(VK_SHIFT) < 0));
      continue;
    }
    // Tab and the arrow keys move between the controls, as in a dialog.
    if (::IsDialogMessageW(Form1, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

form::TextAreaDocuments& TForm1::TextArea() { return *documents_; }

// The run lets no paint message through: the area is painted at once.
void TForm1::SetTextAreaRedraw(bool on) {
  ::SendMessageW(RichEdit1, WM_SETREDRAW, on ? TRUE : FALSE, 0);
  if (on) {
    ::InvalidateRect(RichEdit1, nullptr, TRUE);
    ::UpdateWindow(RichEdit1);
  }
}

void TForm1::ShowProgress(const form::ProgressBarState& state) {
  ShowProgressBar(ProgressBar1, state);
}

void TForm1::SetVisible(form::FormButton button, bool visible) {
  ::ShowWindow(button == form::FormButton::kCopy ? Button1 : Button3, visible ? SW_SHOW : SW_HIDE);
}

void TForm1::ShowInformation(std::string_view message) { ShowBox(Form1, message, false); }

void TForm1::ShowError(std::string_view message) { ShowBox(Form1, message, true); }

std::optional<form::OpenDialogChoice> TForm1::ExecuteOpenDialog(
    const form::OpenDialogPreset& preset) {
  return window_win32::ExecuteOpenDialog(Form1, preset);
}

void TForm1::CopyWholeText() { window_win32::CopyWholeText(Form1, *text_area_, services_.memory); }

LRESULT CALLBACK TForm1::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* form = FromInteger<TForm1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr || form->form_ == nullptr) {
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  return form->Handle(message, wparam, lparam);
}

LRESULT TForm1::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED && LOWORD(wparam) == kButton1Id) {
        form_->Button1Click();
        return 0;
      }
      if (HIWORD(wparam) == BN_CLICKED && LOWORD(wparam) == kButton3Id) {
        form_->Button3Click();
        return 0;
      }
      break;
    // Dropped on the window or on the text area, which hands it on.
    case WM_DROPFILES: {
      const auto drop = FromInteger<HDROP>(static_cast<std::intptr_t>(wparam));
      const std::vector<std::filesystem::path> files = DroppedFiles(drop);
      ::DragFinish(drop);
      form_->DropFiles(files);
      return 0;
    }
    case WM_DPICHANGED:
      LayOut(HIWORD(wparam), FromInteger<const RECT*>(lparam));
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        const HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(Form1, focus)) focused_ = focus;
      } else if (focused_ != nullptr && ::IsWindowVisible(focused_)) {
        ::SetFocus(focused_);
        return 0;
      } else {
        ::SetFocus(RichEdit1);
        return 0;
      }
      break;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(Form1, message, wparam, lparam);
}

}  // namespace morvelin::window_win32
