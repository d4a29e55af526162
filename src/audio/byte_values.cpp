#include "byte_values.h"

#include <algorithm>

#include "conversion_error.h"

namespace morvelin::audio {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{16} * 1024;

}  // namespace

ByteValues::ByteValues(ByteSource& input, double rate)
    : input_(input),
      rate_(rate),
      bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(kBlockBytes)) {
  if (input.size() == 0) throw ConversionError::Empty(input.name());
}

std::size_t ByteValues::Read(std::span<double> into) {
  std::size_t filled = 0;
  while (filled < into.size()) {
    const std::size_t got =
        input_.Read({bytes_.get(), std::min(kBlockBytes, into.size() - filled)});
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) into[filled + i] = bytes_[i] / 255.0;
    filled += got;
  }
  return filled;
}

}  // namespace morvelin::audio
