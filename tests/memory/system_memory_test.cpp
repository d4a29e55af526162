#include "system_memory.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace morvelin {
namespace {

std::int64_t PhysicalMemoryBytes() {
#if defined(_WIN32)
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  GlobalMemoryStatusEx(&status);
  return static_cast<std::int64_t>(status.ullTotalPhys);
#else
  return static_cast<std::int64_t>(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
#endif
}

TEST(AvailableMemoryBytes, IsSomeOfThePhysicalMemory) {
  const std::optional<std::int64_t> available = AvailableMemoryBytes();
#if defined(__linux__) || defined(_WIN32)
  ASSERT_TRUE(available.has_value());
#else
  if (!available) GTEST_SKIP() << "this system does not tell";
#endif
  EXPECT_GT(*available, 0);
  EXPECT_LE(*available, PhysicalMemoryBytes());
}

#if defined(MORVELIN_LARGE_ALLOCATIONS_ON_LARGE_PAGES)

// The kernel's flags for the mapping that holds `address` ("hg": advised to
// take large pages), from /proc/self/smaps.
std::string MappingFlags(const void* address) {
  const auto where = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> begin >> dash >> end && dash == '-') {
      inside = begin <= where && where < end;
    } else if (inside && line.starts_with("VmFlags:")) {
      return line;
    }
  }
  return {};
}

// From its first byte to its last: the block starts on a large page and its
// mapping, which ends past it, is advised.
TEST(LargeAllocations, LargeBlocksLieOnLargePagesWhole) {
  if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage")) {
    GTEST_SKIP() << "the kernel has no transparent large pages";
  }
  const std::size_t size = (std::size_t{64} << 20) + 12345;
  const std::unique_ptr<char[]> block(new char[size]);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % (std::uintptr_t{2} << 20), 0u);
  for (const char* byte : {block.get(), block.get() + size - 1}) {
    EXPECT_NE(MappingFlags(byte).find(" hg"), std::string::npos) << MappingFlags(byte);
  }
}

#endif

}  // namespace
}  // namespace morvelin
