// Shows where the text area's editor stops holding a document: fills a
// document made as the window makes it (no styles, no large-document option)
// with BYTES bytes of 64-character lines, then asks the editor where its
// lines start. Up to 2^31 - 1 bytes the answers are right; past it the line
// starts wrap around to negative positions.
//
//   editor_limit BYTES
#include <Qsci/qsciscintillabase.h>

#include <QApplication>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "window_qt/scintilla_qt.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BYTES\n", argv[0]);
    return 2;
  }
  const std::int64_t total = std::atoll(argv[1]);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QsciScintillaBase editor;
  const morvelin::scintilla::ScintillaEditor call = morvelin::window_qt::EditorOf(editor);
  void* document = call.Pointer<void>(QsciScintillaBase::SCI_CREATEDOCUMENT, total + 1,
                                      QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE);
  call(QsciScintillaBase::SCI_SETDOCPOINTER, 0, reinterpret_cast<std::intptr_t>(document));
  call(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0, reinterpret_cast<std::intptr_t>(document));
  call(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);
  call(QsciScintillaBase::SCI_SETMODEVENTMASK, 0);

  constexpr std::int64_t kLine = 64;
  std::string chunk;
  for (int i = 0; i < 16384; ++i) chunk.append(kLine - 1, 'x').push_back('\n');
  for (std::int64_t done = 0; done < total;) {
    const std::int64_t part =
        std::min<std::int64_t>(static_cast<std::int64_t>(chunk.size()), total - done);
    call(QsciScintillaBase::SCI_APPENDTEXT, static_cast<std::uintptr_t>(part),
         reinterpret_cast<std::intptr_t>(chunk.data()));
    done += part;
  }

  const std::int64_t length = call(QsciScintillaBase::SCI_GETLENGTH);
  const std::int64_t last_line = (total - 1) / kLine;  // the line of the last character
  const std::int64_t expected_start = last_line * kLine;
  const std::int64_t start =
      call(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(last_line));
  const std::int64_t line_of_last =
      call(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(length - 1));
  const bool right = length == total && start == expected_start && line_of_last == last_line;
  std::printf(
      "%lld bytes: length %lld; line %lld starts at %lld (should be %lld); the last character is "
      "on line %lld (should be %lld): %s\n",
      static_cast<long long>(total), static_cast<long long>(length),
      static_cast<long long>(last_line), static_cast<long long>(start),
      static_cast<long long>(expected_start), static_cast<long long>(line_of_last),
      static_cast<long long>(last_line), right ? "held" : "NOT HELD");
  return right ? 0 : 1;
}
