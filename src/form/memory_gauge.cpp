#include "form/memory_gauge.h"

#include "envelope/conversion_error.h"

namespace morvelin::form {

void CheckMemoryFor(MemoryGauge& memory, std::int64_t needed, const std::string& what) {
  const std::optional<std::int64_t> available = memory.AvailableBytes();
  if (!available || needed <= *available) return;
  constexpr std::int64_t kMegabyte = 1'000'000;
  throw envelope::ConversionError("Not enough memory for " + what + ": it needs " +
                                  std::to_string((needed + kMegabyte - 1) / kMegabyte) +
                                  " MB, and " + std::to_string(*available / kMegabyte) +
                                  " MB are available.");
}

}  // namespace morvelin::form
