#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace morvelin {

// The memory the machine can still give a program, in bytes: what is free or
// can be freed without swapping (MemAvailable on Linux, the available
// physical memory on Windows). Nothing where the system does not tell.
std::optional<std::int64_t> AvailableMemoryBytes();

// The large pages PreferLargePages asks for: 2 MiB, as on x86-64 Linux.
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// Asks for [data, data + size) to be backed by large pages where they are
// first written, instead of 4 KiB ones: on a virtual machine the first write
// to each fresh page is costly, and a large document takes hundreds of
// thousands of them. Only the whole large pages inside the range can be;
// call before anything is written there. Does nothing where the system has no
// such advice.
void PreferLargePages(void* data, std::size_t size);

}  // namespace morvelin
