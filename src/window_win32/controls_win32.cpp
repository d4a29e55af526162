#include <windows.h>
// The common controls and themes after windows.h, which they build on.
#include <commctrl.h>
#include <commdlg.h>
#include <richedit.h>
#include <uxtheme.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>

#include "controls.h"
#include "conversion_error.h"
#include "form_design.h"
#include "text_area_room.h"
#include "wide_text.h"

namespace morvelin {
namespace {

// What the control keeps for each paragraph besides its characters, by
// estimate: its paragraph and run records.
constexpr std::int64_t kControlBytesPerLine = 64;

// Room for the longest path the dialog can return.
constexpr std::size_t kPathRoom = 32768;

std::wstring WholeText(HWND edit) {
  const std::int64_t length = RichEditLength(edit, false);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GETTEXTEX get{};
  get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  get.flags = GT_DEFAULT;
  get.codepage = 1200;  // UTF-16
  const LRESULT copied = ::SendMessageW(edit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                                        reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

bool SetWholeText(HWND edit, const std::wstring& text) {
  SETTEXTEX set{};
  set.flags = ST_DEFAULT;
  set.codepage = 1200;
  return ::SendMessageW(edit, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set),
                        reinterpret_cast<LPARAM>(text.c_str())) != 0;
}

void ShowBox(HWND owner, std::string_view message, bool error) {
  const std::wstring text = Widened(message);
  const std::wstring title = Widened(kApplicationTitle);
  if (::IsAppThemed()) {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = error ? TD_ERROR_ICON : nullptr;
    config.pszContent = text.c_str();
    if (SUCCEEDED(::TaskDialogIndirect(&config, nullptr, nullptr, nullptr))) return;
  }
  ::MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK | (error ? MB_ICONERROR : 0U));
}

}  // namespace

std::int64_t RichEditLength(HWND edit, bool crlf) {
  GETTEXTLENGTHEX length{};
  length.flags = GTL_NUMCHARS | GTL_PRECISE | (crlf ? GTL_USECRLF : 0U);
  length.codepage = 1200;
  const LRESULT characters =
      ::SendMessageW(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
  return characters > 0 ? static_cast<std::int64_t>(characters) : 0;
}

RichEditTextSink::RichEditTextSink(HWND edit, MemoryGauge& memory) : edit_(edit), memory_(memory) {}

RichEditTextSink::~RichEditTextSink() {
  if (updating_) Redraw(true);
}

// The control ends each paragraph with one character; the old text stays
// in memory beside the new one until the run is over.
void RichEditTextSink::Prepare(const std::string& name, const DocumentSize& size) {
  envelope_ = EnvelopeOf(name);
  const TextAreaRoom room{
      .line_break_characters = 1,
      .largest_characters = static_cast<std::int64_t>(::SendMessageW(edit_, EM_GETLIMITTEXT, 0, 0)),
      .bytes_per_character = 2 * static_cast<std::int64_t>(sizeof(wchar_t)),
      .bytes_per_line = kControlBytesPerLine,
      .extra_bytes =
          (RichEditLength(edit_, false) + 1) * static_cast<std::int64_t>(sizeof(wchar_t)),
  };
  document_characters_ = CheckTextAreaRoom(room, size, envelope_, memory_);
}

void RichEditTextSink::BeginUpdate() {
  Redraw(false);
  updating_ = true;
  try {
    building_.reserve(static_cast<std::size_t>(document_characters_));
  } catch (const std::bad_alloc&) {
    throw TextAreaCannotHold(envelope_);
  }
}

void RichEditTextSink::Clear() { building_.clear(); }

// The document is ASCII: each byte is its own UTF-16 unit.
void RichEditTextSink::AppendLine(std::string_view line) {
  if (updating_) {
    for (const char c : line) building_.push_back(static_cast<unsigned char>(c));
    building_.push_back(L'\r');
    return;
  }
  std::wstring shown;
  for (const char c : line) shown.push_back(static_cast<unsigned char>(c));
  shown.push_back(L'\r');
  const std::int64_t before = RichEditLength(edit_, false);
  CHARRANGE selection{};
  ::SendMessageW(edit_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  CHARRANGE end{-1, -1};
  ::SendMessageW(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  ::SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(shown.c_str()));
  ::SendMessageW(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  ::SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
  if (RichEditLength(edit_, false) < before + static_cast<std::int64_t>(shown.size())) {
    throw TextAreaCannotHold(envelope_);
  }
}

void RichEditTextSink::EndUpdate() {
  try {
    previous_ = WholeText(edit_);
  } catch (const std::bad_alloc&) {
    throw TextAreaCannotHold(envelope_);
  }
  const bool taken = SetWholeText(edit_, building_);
  // The control may or may not count the break after the last paragraph.
  const bool whole =
      RichEditLength(edit_, false) + 1 >= static_cast<std::int64_t>(building_.size());
  if (!taken || !whole) throw TextAreaCannotHold(envelope_);
  std::wstring().swap(building_);
  updating_ = false;
  Redraw(true);
}

void RichEditTextSink::Rollback() {
  std::wstring().swap(building_);
  if (previous_) {
    SetWholeText(edit_, *previous_);
    previous_.reset();
  }
  updating_ = false;
  Redraw(true);
}

// The run lets no paint message through: the control is painted at once.
void RichEditTextSink::Redraw(bool on) {
  ::SendMessageW(edit_, WM_SETREDRAW, on ? TRUE : FALSE, 0);
  if (on) {
    ::InvalidateRect(edit_, nullptr, TRUE);
    ::UpdateWindow(edit_);
  }
}

ProgressBarRunSink::ProgressBarRunSink(HWND bar) : bar_(bar) {
  PBRANGE range{};
  ::SendMessageW(bar_, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  minimum_before_ = range.iLow;
  maximum_before_ = range.iHigh;
  position_before_ = static_cast<std::int32_t>(::SendMessageW(bar_, PBM_GETPOS, 0, 0));
  minimum_ = minimum_before_;
  maximum_ = maximum_before_;
}

void ProgressBarRunSink::SetMinimum(std::int32_t minimum) {
  minimum_ = minimum;
  ::SendMessageW(bar_, PBM_SETRANGE32, static_cast<WPARAM>(minimum_), maximum_);
}

void ProgressBarRunSink::SetMaximum(std::int32_t maximum) {
  maximum_ = maximum;
  ::SendMessageW(bar_, PBM_SETRANGE32, static_cast<WPARAM>(minimum_), maximum_);
  RECT client{};
  ::GetClientRect(bar_, &client);
  const std::int64_t width = client.right - client.left;
  const std::int64_t steps = std::int64_t{maximum_} - minimum_;
  step_ = width > 0 ? steps / width + 1 : 1;
  next_shown_ = minimum_;
}

void ProgressBarRunSink::SetPosition(std::int32_t position) {
  if (position < next_shown_ && position != maximum_) return;
  Move(position);
  next_shown_ = std::int64_t{position} + step_;
}

void ProgressBarRunSink::Restore() {
  ::SendMessageW(bar_, PBM_SETRANGE32, static_cast<WPARAM>(minimum_before_), maximum_before_);
  Move(position_before_);
}

void ProgressBarRunSink::Move(std::int32_t position) {
  ::SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  ::UpdateWindow(bar_);
}

void WindowsBoxes::ShowInformation(std::string_view message) { ShowBox(owner_, message, false); }

void WindowsBoxes::ShowError(std::string_view message) { ShowBox(owner_, message, true); }

// Any name may be typed, of an existing file or not: the run reports one it
// cannot read.
std::optional<OpenDialogChoice> WindowsOpenDialog::Execute(const OpenDialogPreset& preset) {
  std::wstring filters;
  for (const SampleFilter& filter : kSampleFilters) {
    filters += Widened(filter.name);
    filters += L'\0';
    filters += Widened(filter.pattern);
    filters += L'\0';
  }
  std::wstring file(kPathRoom, L'\0');
  const std::wstring& preset_path = preset.path.native();
  preset_path.copy(file.data(), std::min(preset_path.size(), kPathRoom - 1));
  const std::wstring title = Widened(kOpenDialogTitle);

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_;
  dialog.lpstrFilter = filters.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(preset.filter + 1);
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrTitle = title.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  if (!::GetOpenFileNameW(&dialog)) {
    const DWORD error = ::CommDlgExtendedError();
    if (error != 0) {
      throw ConversionError("The open dialog failed (common dialog error " + std::to_string(error) +
                            ").");
    }
    return std::nullopt;
  }
  return OpenDialogChoice{std::filesystem::path(file.c_str()),
                          dialog.nFilterIndex > 0 ? dialog.nFilterIndex - 1U : 0U};
}

// The clipboard's text is UTF-16, with a line break of two characters.
void RichEditCopy::CopyWholeText() {
  const std::int64_t length = RichEditLength(edit_, true);
  CheckMemoryFor(memory_, (length + 1) * static_cast<std::int64_t>(sizeof(wchar_t)),
                 "a copy of the text area");
  CHARRANGE all{0, -1};
  ::SendMessageW(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
  const DWORD before = ::GetClipboardSequenceNumber();
  ::SendMessageW(edit_, WM_COPY, 0, 0);
  if (length > 0 && ::GetClipboardSequenceNumber() == before) {
    throw ConversionError(
        "Cannot copy the text area to the clipboard: another program holds the clipboard open.");
  }
}

}  // namespace morvelin
