#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#if defined(__linux__)
#include <filesystem>
#include <string>
#endif

namespace morvelin::memory {

// The memory the machine can still give this program, in bytes: what is
// free or can be freed without swapping (MemAvailable on Linux, the available
// physical memory on Windows); on Linux no more than the process may still
// map under its address-space limit (ulimit -v), nor than its control group
// and those above it may still take. Nothing where the system does not tell.
std::optional<std::int64_t> AvailableMemoryBytes();

#if defined(__linux__)
// The least room under the memory limits (memory.max less memory.current)
// of the control group that `self_cgroup` (the text of /proc/self/cgroup)
// names in the unified hierarchy mounted at `mount`, and of every group
// above it; nothing where none has a limit.
std::optional<std::int64_t> CgroupMemoryRoom(const std::filesystem::path& mount,
                                             const std::string& self_cgroup);
#endif

// The large pages PreferLargePages asks for: 2 MiB, as on x86-64 Linux.
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// Asks for [data, data + size) to be backed by large pages where they are
// first written, instead of 4 KiB ones: on a virtual machine the first write
// to each fresh page is costly, and a large document takes hundreds of
// thousands of them. Only the whole large pages inside the range can be;
// call before anything is written there. Does nothing where the system has no
// such advice.
void PreferLargePages(void* data, std::size_t size);

}  // namespace morvelin::memory
