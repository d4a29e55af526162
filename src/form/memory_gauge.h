#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "memory/system_memory.h"

namespace morvelin::form {

// How much memory the machine can still give the window, asked before a
// conversion or a copy takes a large block of it.
class MemoryGauge {
 public:
  virtual ~MemoryGauge() = default;
  // Bytes, or nothing when the system does not tell.
  virtual std::optional<std::int64_t> AvailableBytes() = 0;
};

// The system's own figure.
class SystemMemoryGauge final : public MemoryGauge {
 public:
  std::optional<std::int64_t> AvailableBytes() override { return memory::AvailableMemoryBytes(); }
};

// Throws ConversionError when the gauge tells that fewer than `needed` bytes
// are available: "Not enough memory for <what>: it needs N MB, and M MB are
// available." (MB of 10^6 bytes, the need rounded up, the available down).
// Nothing is refused when the gauge cannot tell.
void CheckMemoryFor(MemoryGauge& memory, std::int64_t needed, const std::string& what);

}  // namespace morvelin::form
