#include <windows.h>

#include "memory/system_memory.h"

namespace morvelin::memory {

std::optional<std::int64_t> AvailableMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
  return static_cast<std::int64_t>(status.ullAvailPhys);
}

// Large pages on Windows need a privilege that programs are not given.
void PreferLargePages(void*, std::size_t) {}

}  // namespace morvelin::memory
