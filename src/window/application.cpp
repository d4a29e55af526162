#include "application.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>

#include <cstdlib>
#include <string>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace morvelin {

// A large document means hundreds of megabytes of fresh memory in the text
// area, and on virtual machines each first touch of a 4 KiB page is costly:
// with glibc's allocator on transparent huge pages, a 32 MiB sample converts
// in 12 s instead of 51 s and copies in 10 s instead of 36 s. The allocator
// reads its settings only at start-up, so the program starts itself once more
// with them; should that fail, it simply goes on with the defaults.
void StartOnHugePages(char* argv[]) {
#if defined(__GLIBC__) && defined(__linux__)
  constexpr const char* kSetting = "glibc.malloc.hugetlb=1";
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  std::string value = tunables == nullptr ? "" : tunables;
  if (value.find("glibc.malloc.hugetlb") != std::string::npos) return;
  value = value.empty() ? kSetting : value + ':' + kSetting;
  if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
  ::execv("/proc/self/exe", argv);
#else
  (void)argv;
#endif
}

void SetUpApplication() {
  QGuiApplication::setDesktopFileName(QStringLiteral(MORVELIN_DESKTOP_ID));
  QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  QCoreApplication::setApplicationVersion(QStringLiteral(MORVELIN_VERSION));
}

}  // namespace morvelin
