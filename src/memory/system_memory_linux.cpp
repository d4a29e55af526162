#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "memory/system_memory.h"

namespace morvelin::memory {
namespace {

// The figure of the line "`key` N kB" in a file such as /proc/meminfo, in
// bytes.
std::optional<std::int64_t> KibibytesIn(const char* file, const std::string& key) {
  std::ifstream lines(file);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(key)) continue;
    std::istringstream figure(line.substr(key.size()));
    std::int64_t kibibytes = 0;
    if (figure >> kibibytes) return kibibytes * 1024;
  }
  return std::nullopt;
}

// A cgroup file holding one number ("max" or nothing: no limit).
std::optional<std::int64_t> NumberIn(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::int64_t number = 0;
  if (in >> number) return number;
  return std::nullopt;
}

// What the process may still map under its address-space limit (ulimit -v).
std::optional<std::int64_t> AddressSpaceRoom() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  const std::optional<std::int64_t> mapped = KibibytesIn("/proc/self/status", "VmSize:");
  if (!mapped) return std::nullopt;
  return std::max<std::int64_t>(0, static_cast<std::int64_t>(limit.rlim_cur) - *mapped);
}

std::optional<std::int64_t> Least(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace

std::optional<std::int64_t> CgroupMemoryRoom(const std::filesystem::path& mount,
                                             const std::string& self_cgroup) {
  std::istringstream lines(self_cgroup);
  std::optional<std::int64_t> room;
  for (std::string line; std::getline(lines, line);) {
    // The unified hierarchy's line: "0::/path/of/the/group".
    if (!line.starts_with("0::/")) continue;
    std::filesystem::path group = std::filesystem::path(line.substr(4)).relative_path();
    for (;;) {
      const std::filesystem::path folder = mount / group;
      const std::optional<std::int64_t> limit = NumberIn(folder / "memory.max");
      const std::optional<std::int64_t> used = NumberIn(folder / "memory.current");
      if (limit && used) room = Least(room, std::max<std::int64_t>(0, *limit - *used));
      if (group.empty()) break;
      group = group.parent_path();
    }
  }
  return room;
}

std::optional<std::int64_t> AvailableMemoryBytes() {
  std::ostringstream self_cgroup;
  self_cgroup << std::ifstream("/proc/self/cgroup").rdbuf();
  return Least(Least(KibibytesIn("/proc/meminfo", "MemAvailable:"), AddressSpaceRoom()),
               CgroupMemoryRoom("/sys/fs/cgroup", self_cgroup.str()));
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

}  // namespace morvelin::memory
