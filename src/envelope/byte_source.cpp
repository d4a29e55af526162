#include "envelope/byte_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace morvelin::envelope {

MemoryByteSource::MemoryByteSource(std::span<const std::uint8_t> bytes, std::string name)
    : bytes_(bytes), name_(std::move(name)) {}

std::size_t MemoryByteSource::Read(std::span<std::uint8_t> into) {
  const std::size_t count = std::min(into.size(), bytes_.size() - position_);
  if (count > 0) std::memcpy(into.data(), bytes_.data() + position_, count);
  position_ += count;
  return count;
}

void MemoryByteSource::Seek(std::int64_t offset) {
  position_ = static_cast<std::size_t>(std::clamp<std::int64_t>(offset, 0, size()));
}

}  // namespace morvelin::envelope
