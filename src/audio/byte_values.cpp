#include "audio/byte_values.h"

#include <algorithm>
#include <array>

#include "envelope/conversion_error.h"
#include "envelope/conversion_run.h"

namespace morvelin::audio {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{16} * 1024;

// b / 255 for every byte b, looked up rather than divided.
constexpr std::array<double, 256> kByteValues = [] {
  std::array<double, 256> values{};
  for (int b = 0; b < 256; ++b) values[static_cast<std::size_t>(b)] = b / 255.0;
  return values;
}();

}  // namespace

ByteValues::ByteValues(envelope::ByteSource& input, double rate)
    : input_(input),
      rate_(rate),
      bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(kBlockBytes)) {
  if (input.size() == 0) throw envelope::ConversionError::Empty(input.name());
  if (input.size() > envelope::kLargestSampleFileBytes) {
    throw envelope::ConversionError::TooLarge(input.name(), input.size(),
                                              envelope::kLargestSampleFileBytes);
  }
}

std::size_t ByteValues::Read(std::span<double> into) {
  std::size_t filled = 0;
  while (filled < into.size()) {
    const std::size_t got =
        input_.Read({bytes_.get(), std::min(kBlockBytes, into.size() - filled)});
    if (got == 0) {
      if (input_.position() < input_.size()) {
        throw envelope::ConversionError::CannotRead(input_.name(), "it ended while it was read");
      }
      break;
    }
    for (std::size_t i = 0; i < got; ++i) into[filled + i] = kByteValues[bytes_[i]];
    filled += got;
  }
  return filled;
}

}  // namespace morvelin::audio
