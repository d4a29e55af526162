#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "system_memory.h"

namespace morvelin {

std::optional<std::int64_t> AvailableMemoryBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::int64_t kibibytes = 0;
  std::string unit;
  while (meminfo >> key >> kibibytes >> unit) {
    if (key == "MemAvailable:") return kibibytes * 1024;
  }
  return std::nullopt;
}

void PreferLargePages(void* data, std::size_t size) {
  constexpr std::uintptr_t kLargePage = kLargePageBytes;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kLargePage - 1);
  if (first < last) {
    ::madvise(static_cast<char*>(data) + (first - begin), last - first, MADV_HUGEPAGE);
  }
}

}  // namespace morvelin
