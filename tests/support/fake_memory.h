#pragma once

#include <cstdint>
#include <optional>

#include "form/memory_gauge.h"

namespace morvelin::test_support {

// Tells whatever figure the test sets; none at all by default.
class FakeMemory final : public form::MemoryGauge {
 public:
  std::optional<std::int64_t> AvailableBytes() override { return available; }
  std::optional<std::int64_t> available;
};

}  // namespace morvelin::test_support
