#if !defined(_WIN32)
#include <fcntl.h>

#include <cerrno>
#endif

#include <clocale>
#include <span>
#include <string_view>
#include <vector>

#include "cli/run.h"

namespace {

// The system's reasons in error lines come in the user's language, as from
// other command-line tools; numbers keep the "." the document needs.
void UseTheUserLocale() {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace

#if defined(_WIN32)
// Windows gives the arguments in UTF-16 here; the narrow ones would have gone
// through the ANSI code page, which cannot hold every file name.
int wmain(int argc, wchar_t** argv) {
  UseTheUserLocale();
  return morvelin::cli::RunConverterOnWideArguments(
      std::span<const wchar_t* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
}
#else
// Started with descriptor 0, 1 or 2 closed, the converter would open its
// input or output there, and standard error set aside while a sound decodes
// would replace it. /dev/null fills any that is closed, as careful programs
// do; false when it cannot be opened. Standard output's is opened for
// reading only: a document sent there fails as it would on the closed
// descriptor ("Bad file descriptor"), rather than vanish.
bool FillClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (::open("/dev/null", fd == 1 ? O_RDONLY : O_RDWR) != fd) return false;
  }
  return true;
}

// Unlike the window, the converter asks for no large pages: it holds a few
// megabytes at most.
int main(int argc, char** argv) {
  if (!FillClosedStandardDescriptors()) return morvelin::cli::kExitFailure;
  UseTheUserLocale();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return morvelin::cli::RunConverter(arguments);
}
#endif
