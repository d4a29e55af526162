#include "huge_pages.h"

#include <cstdlib>
#include <string>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace morvelin {

void StartOnHugePages(char* argv[]) {
#if defined(__GLIBC__) && defined(__linux__)
  constexpr const char* kSetting = "glibc.malloc.hugetlb=1";
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  std::string value = tunables == nullptr ? "" : tunables;
  if (value.find("glibc.malloc.hugetlb") != std::string::npos) return;
  value = value.empty() ? kSetting : value + ':' + kSetting;
  if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
  ::execv("/proc/self/exe", argv);  // returns only when it fails
#else
  (void)argv;
#endif
}

}  // namespace morvelin
