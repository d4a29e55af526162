#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace morvelin {

// The memory the machine can still give a program, in bytes: what is free or
// can be freed without swapping (MemAvailable on Linux, the available
// physical memory on Windows). Nothing where the system does not tell.
std::optional<std::int64_t> AvailableMemoryBytes();

// Asks for [data, data + size) to be backed by large pages (2 MiB on x86-64
// Linux) where they are first written, instead of 4 KiB ones. On a virtual
// machine the first write to each fresh page is costly; a large document
// takes hundreds of thousands of them. Call before anything is written there;
// does nothing where the system has no such advice.
void PreferLargePages(void* data, std::size_t size);

}  // namespace morvelin
