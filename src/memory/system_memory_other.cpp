#include "memory/system_memory.h"

namespace morvelin::memory {

std::optional<std::int64_t> AvailableMemoryBytes() { return std::nullopt; }

void PreferLargePages(void*, std::size_t) {}

}  // namespace morvelin::memory
