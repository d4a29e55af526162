#include "memory/system_memory.h"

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
#include <utility>
#include <vector>

#include "support/address_space_limit.h"

namespace morvelin::memory {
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

#if defined(__linux__)

// Under ulimit -v, what the machine has matters less than what the process
// may still map.
TEST(AvailableMemoryBytes, CountsTheAddressSpaceLimit) {
  constexpr std::int64_t kRoom = std::int64_t{64} << 20;
  std::optional<std::int64_t> available;
  std::int64_t limit = 0;
  {
    const test_support::AddressSpaceLimit lowered(kRoom);
    if (!lowered.applied()) GTEST_SKIP() << "the address-space limit cannot be lowered here";
    available = AvailableMemoryBytes();
    limit = lowered.limit();
  }
  ASSERT_TRUE(available.has_value());
  EXPECT_LE(*available, kRoom);
  EXPECT_GT(*available, 0);
  EXPECT_LT(*available, limit);
}

// Each group's room is its limit less what it uses; the least one counts,
// wherever it lies on the way up.
struct CgroupCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // path below the mount, content
  const char* self;                                        // /proc/self/cgroup
  std::optional<std::int64_t> room;
};

class CgroupRoom : public testing::TestWithParam<CgroupCase> {};

TEST_P(CgroupRoom, IsTheLeastRoomOnTheWayUp) {
  const std::filesystem::path mount =
      std::filesystem::temp_directory_path() /
      ("morvelin-cgroup-test-" + std::to_string(::getpid()) + "-" + GetParam().name);
  for (const auto& [path, content] : GetParam().files) {
    std::filesystem::create_directories((mount / path).parent_path());
    std::ofstream(mount / path) << content;
  }
  const std::optional<std::int64_t> room = CgroupMemoryRoom(mount, GetParam().self);
  std::filesystem::remove_all(mount);
  EXPECT_EQ(room, GetParam().room);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, CgroupRoom,
    testing::Values(CgroupCase{"OwnLimit",
                               {{"app/memory.max", "1000000\n"},
                                {"app/memory.current", "400000\n"}},
                               "0::/app\n",
                               600'000},
                    CgroupCase{"ParentsLimitIsTighter",
                               {{"user/memory.max", "500000\n"},
                                {"user/memory.current", "450000\n"},
                                {"user/app/memory.max", "max\n"},
                                {"user/app/memory.current", "100000\n"}},
                               "0::/user/app\n",
                               50'000},
                    CgroupCase{"NoLimitAnywhere",
                               {{"app/memory.max", "max\n"}, {"app/memory.current", "100000\n"}},
                               "0::/app\n",
                               std::nullopt},
                    CgroupCase{"OverTheLimitLeavesNone",
                               {{"app/memory.max", "1000\n"}, {"app/memory.current", "5000\n"}},
                               "0::/app\n",
                               0},
                    CgroupCase{"OnlyTheUnifiedHierarchyCounts",
                               {{"app/memory.max", "1000000\n"}, {"app/memory.current", "0\n"}},
                               "12:memory:/app\n",
                               std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

#endif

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
}  // namespace morvelin::memory
