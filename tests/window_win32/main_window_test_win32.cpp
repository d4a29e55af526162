// The Win32 window's text area and clipboard on the real controls, in a
// window that is made but never shown: a run's document, a failed run's
// roll-back, and the copy.
#include <windows.h>
// Scintilla after windows.h.
#include <Scintilla.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "envelope/conversion_error.h"
#include "envelope/conversion_run.h"
#include "envelope/sinks.h"
#include "form/form_design.h"
#include "form/text_area_sink.h"
#include "support/documents.h"
#include "support/fake_counter.h"
#include "support/fake_memory.h"
#include "support/refusing_sink.h"
#include "window_win32/main_window.h"
#include "window_win32/system_services.h"

namespace morvelin::window_win32 {
namespace {

using test_support::DocumentText;
using test_support::FakeCounter;
using test_support::FakeMemory;
using test_support::RefusingSink;

class Win32WindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
    ::InitCommonControlsEx(&controls);
    Scintilla_RegisterClasses(::GetModuleHandleW(nullptr));
  }

  std::intptr_t Send(unsigned int message, WPARAM w = 0, LPARAM l = 0) {
    return ::SendMessageW(form_.RichEdit1, message, w, l);
  }

  std::string AreaText() {
    const auto length = static_cast<std::size_t>(Send(SCI_GETLENGTH));
    std::string text(length + 1, '\0');
    Send(SCI_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
  }

  void SetAreaText(const std::string& text) {
    Send(SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }

  std::intptr_t Document() { return Send(SCI_GETDOCPOINTER); }

  // The area paints (its redraw is on) when its window is visible to the
  // system: WM_SETREDRAW turns that off and on.
  bool Redrawing() { return (::GetWindowLongPtrW(form_.RichEdit1, GWL_STYLE) & WS_VISIBLE) != 0; }

  // A run on `bytes` through the window's own text area sink, which refuses
  // what `refused` says (RefusingSink; 0: nothing).
  void Convert(const std::string& bytes, int refused = 0) {
    form::TextAreaSink area(form_, memory_);
    RefusingSink text(area, refused, [this] { Send(SCI_SETSTATUS, SC_STATUS_BADALLOC); });
    envelope::NoProgress progress;
    envelope::NoBusyIndicator busy;
    const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    envelope::ConvertSampleBytes(data, "sample.raw", text, progress, busy, counter_);
  }

  static std::wstring Clipboard() {
    if (!::OpenClipboard(nullptr)) return L"(the clipboard cannot be opened)";
    std::wstring text = L"(no Unicode text on the clipboard)";
    if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
      text = static_cast<const wchar_t*>(::GlobalLock(data));
      ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return text;
  }

  static void PutOnClipboard(const std::wstring& text) {
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    const HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    auto* units = static_cast<wchar_t*>(::GlobalLock(copy));
    text.copy(units, text.size());
    units[text.size()] = L'\0';
    ::GlobalUnlock(copy);
    ::SetClipboardData(CF_UNICODETEXT, copy);
    ::CloseClipboard();
  }

  FakeCounter counter_;
  PerformanceCounter progress_clock_;
  FakeMemory memory_;
  form::WholeFileLoader samples_;
  WindowsUserLocale locale_;
  TForm1 form_{WindowServices{counter_, progress_clock_, memory_, samples_, locale_},
               ::GetModuleHandleW(nullptr)};
};

// Windows' own line break, as the editor types it; the document goes in
// outside the undo history, so Undo has nothing to take back.
TEST_F(Win32WindowTest, ShowsTheDocumentWithWindowsLineBreaksAndNothingToUndo) {
  EXPECT_EQ(AreaText(), form::InstructionText("\r\n"));
  Convert("\x01\x80\xff");

  EXPECT_EQ(AreaText(), DocumentText("\x01\x80\xff", "\r\n"));
  EXPECT_EQ(Send(SCI_CANUNDO), 0);
  EXPECT_TRUE(Redrawing());
}

struct RefusalCase {
  const char* label;
  int refused;  // the line refused, or how the editor fails
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.label; }

class Win32RollbackTest : public Win32WindowTest,
                          public testing::WithParamInterface<std::tuple<RefusalCase, bool>> {};

// Wherever the run fails, over the instructions or over an earlier document,
// the area shows again the very document it showed before, and draws.
TEST_P(Win32RollbackTest, LeavesTheTextAreaAsItWas) {
  const auto& [c, over_a_document] = GetParam();
  if (over_a_document) Convert("earlier");
  const std::string before = AreaText();
  const std::intptr_t document = Document();

  EXPECT_THROW(Convert("\x01\x02\x03", c.refused), envelope::ConversionError);
  EXPECT_EQ(AreaText(), before);
  EXPECT_EQ(Document(), document);
  EXPECT_TRUE(Redrawing());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, Win32RollbackTest,
    testing::Combine(testing::Values(RefusalCase{"header_line", 3},
                                     RefusalCase{"first_point_line", 8},
                                     RefusalCase{"closing_line", 12},
                                     RefusalCase{"editor_out_of_memory_for_the_document",
                                                 RefusingSink::kEditorFailsDocument},
                                     RefusalCase{"editor_out_of_memory_for_a_closing_line",
                                                 RefusingSink::kEditorFailsClosingLine}),
                     testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<RefusalCase, bool>>& info) {
      return std::string(std::get<0>(info.param).label) +
             (std::get<1>(info.param) ? "_over_a_document" : "_over_the_instructions");
    });

TEST_F(Win32WindowTest, NoHighRateTimerLeavesTheTextAreaAsItWas) {
  counter_.present = false;
  const std::intptr_t document = Document();
  try {
    Convert("\x01\x02");
    FAIL() << "the run went through without a timer";
  } catch (const envelope::ConversionError& error) {
    EXPECT_STREQ(error.what(), "No high rate timer on this system.");
  }
  EXPECT_EQ(AreaText(), form::InstructionText("\r\n"));
  EXPECT_EQ(Document(), document);
  EXPECT_TRUE(Redrawing());
}

struct RoomCase {
  const char* label;
  std::size_t size;  // a sample of so many bytes of `byte`
  char byte;
  std::optional<std::int64_t> available;  // the memory the machine can give
  std::string message;
};

void PrintTo(const RoomCase& c, std::ostream* out) { *out << c.label; }

class Win32RoomTest : public Win32WindowTest, public testing::WithParamInterface<RoomCase> {};

TEST_P(Win32RoomTest, DocumentTheAreaCannotHoldIsRefusedBeforeAnythingChanges) {
  const RoomCase& c = GetParam();
  memory_.available = c.available;
  const std::intptr_t document = Document();
  try {
    Convert(std::string(c.size, c.byte));
    FAIL() << "the document was taken";
  } catch (const envelope::ConversionError& error) {
    EXPECT_EQ(error.what(), c.message);
  }
  EXPECT_EQ(AreaText(), form::InstructionText("\r\n"));
  EXPECT_EQ(Document(), document);
  EXPECT_TRUE(Redrawing());
}

// 50,000,000 zero bytes make 2,338,889,123 characters with Windows' line
// breaks, counted by hand: 2,288,889,114 with one-character breaks (the
// header's 193, the trailer's 22, per byte "    <Point>", ",",
// "0.000000000000000", "</Point>" and a break, 38, besides the indices'
// 388,888,890 digits), and one more for each of the 50,000,009 lines. Two
// bytes of 16 make 308 characters in 11 lines: with the run's buffer, the
// editor's line index and its room for edits, less than 1 MB, but more than
// 1,000 bytes.
INSTANTIATE_TEST_SUITE_P(
    Rooms, Win32RoomTest,
    testing::Values(RoomCase{"over_the_areas_limit", 50'000'000, '\0', std::nullopt,
                             "The text area cannot hold the envelope of \"sample.raw\": it would "
                             "be 2338889123 characters, and the text area holds at most "
                             "2147483647."},
                    RoomCase{"beyond_the_memory", 2, '\x10', 1'000,
                             "Not enough memory for the envelope of \"sample.raw\": it needs 1 MB, "
                             "and 0 MB are available."}),
    [](const testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.label); });

struct CopyCase {
  const char* label;
  std::string area;        // UTF-8
  std::wstring clipboard;  // what another program reads
};

void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.label; }

class Win32CopyTest : public Win32WindowTest, public testing::WithParamInterface<CopyCase> {};

// The whole text as Unicode text, whatever the user typed into the area,
// and selected.
TEST_P(Win32CopyTest, PutsTheWholeTextOnTheClipboardAsUnicodeText) {
  SetAreaText(GetParam().area);
  form_.CopyWholeText();

  EXPECT_EQ(Clipboard(), GetParam().clipboard);
  EXPECT_EQ(Send(SCI_GETSELECTIONSTART), 0);
  EXPECT_EQ(Send(SCI_GETSELECTIONEND), Send(SCI_GETLENGTH));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Win32CopyTest,
    testing::Values(CopyCase{"envelope_lines", "    <Point>0,1</Point>\r\n  </Points>\r\n",
                             L"    <Point>0,1</Point>\r\n  </Points>\r\n"},
                    CopyCase{"typed_beyond_ascii",
                             "Propri\xc3\xa9t\xc3\xa9 \xe6\xbc\xa2 \xf0\x9f\x8e\xb5\r\n",
                             L"Propri\u00e9t\u00e9 \u6f22 \U0001F3B5\r\n"},
                    CopyCase{"empty", "", L""}),
    [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.label); });

TEST_F(Win32WindowTest, CopyWithoutTheMemoryForItKeepsTheClipboard) {
  PutOnClipboard(L"copied before");
  memory_.available = 100;
  try {
    form_.CopyWholeText();
    FAIL() << "the copy went through";
  } catch (const envelope::ConversionError& error) {
    EXPECT_EQ(std::string(error.what()).rfind("Not enough memory for a copy of the text area", 0),
              0U)
        << error.what();
  }
  EXPECT_EQ(Clipboard(), L"copied before");
}

// Answers every box the thread shows with OK, once shown, and keeps their
// texts; the boxes' own message loops run its timer.
class BoxAnswerer {
 public:
  BoxAnswerer() : timer_(::SetTimer(nullptr, 0, 20, &Answer)) { texts_ = &texts; }
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;
  ~BoxAnswerer() {
    ::KillTimer(nullptr, timer_);
    texts_ = nullptr;
  }

  std::vector<std::wstring> texts;

 private:
  static void CALLBACK Answer(HWND /*window*/, UINT /*message*/, UINT_PTR /*timer*/,
                              DWORD /*time*/) {
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM /*data*/) -> BOOL {
          std::array<wchar_t, 16> name{};
          ::GetClassNameW(window, name.data(), static_cast<int>(name.size()));
          if (std::wstring_view(name.data()) != L"#32770" || !::IsWindowVisible(window)) {
            return TRUE;
          }
          for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr;
               child = ::GetWindow(child, GW_HWNDNEXT)) {
            std::array<wchar_t, 512> text{};
            ::GetClassNameW(child, name.data(), static_cast<int>(name.size()));
            ::GetWindowTextW(child, text.data(), static_cast<int>(text.size()));
            if (std::wstring_view(name.data()) == L"Static" && text[0] != L'\0') {
              texts_->emplace_back(text.data());
            }
          }
          ::PostMessageW(window, WM_COMMAND, IDOK, 0);
          return TRUE;
        },
        0);
  }

  // The timer's procedure takes no data of its own.
  static inline std::vector<std::wstring>* texts_ = nullptr;
  UINT_PTR timer_;
};

// A drop on the text area reaches the window: the editor takes no drops (it
// has no OLE drop target, and it does not accept files), so the system hands
// the drop to the window, which does. A drag from another
// program cannot be made under wine here; the window's own handling of the
// drop is then run as the system would run it.
TEST_F(Win32WindowTest, FileDroppedOnTheTextAreaIsConvertedByTheWindow) {
  EXPECT_EQ(::GetPropW(form_.RichEdit1, L"OleDropTargetInterface"), nullptr);
  EXPECT_EQ(::GetWindowLongPtrW(form_.RichEdit1, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  EXPECT_NE(::GetWindowLongPtrW(form_.Form1, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);

  wchar_t folder[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"morvelin-dropped.raw";
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(file, "\x01\x80\xff", 3, &written, nullptr);
  ::CloseHandle(file);

  // The drop as the shell hands it over: DROPFILES and the names after it,
  // each ended by a null, the list by one more.
  const std::size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
  const HGLOBAL drop = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  auto* files = static_cast<DROPFILES*>(::GlobalLock(drop));
  files->pFiles = sizeof(DROPFILES);
  files->fWide = TRUE;
  path.copy(reinterpret_cast<wchar_t*>(files + 1), path.size());
  ::GlobalUnlock(drop);
  {
    BoxAnswerer answerer;
    ::SendMessageW(form_.Form1, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    // The seconds take the user's decimal separator, whatever it is here.
    ASSERT_EQ(answerer.texts.size(), 1U);
    const std::wstring& summary = answerer.texts.front();
    EXPECT_EQ(summary.rfind(L"XML Envelope Generated. 2 points created in 0", 0), 0U) << summary;
    EXPECT_TRUE(summary.ends_with(L"25 seconds.")) << summary;
  }
  ::DeleteFileW(path.c_str());
  EXPECT_EQ(AreaText(), DocumentText("\x01\x80\xff", "\r\n"));
}

}  // namespace
}  // namespace morvelin::window_win32
