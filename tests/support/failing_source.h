#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "envelope/byte_source.h"
#include "envelope/conversion_error.h"

namespace morvelin::test_support {

// An input of `size` bytes that hands over `bytes` and fails with `reason`
// as soon as a read would reach past the first `fails_at` of them, as a
// broken disk or a file that shrank would. `fails_at` must not exceed
// `bytes.size()`; `size` may, so that an input can claim more than it holds.
class FailingSource final : public envelope::ByteSource {
 public:
  FailingSource(std::string name, std::vector<std::uint8_t> bytes, std::int64_t size,
                std::int64_t fails_at, std::string reason)
      : bytes_(std::move(bytes)),
        memory_(bytes_, std::move(name)),
        size_(size),
        fails_at_(fails_at),
        reason_(std::move(reason)) {}

  const std::string& name() const override { return memory_.name(); }
  std::int64_t size() const override { return size_; }
  std::size_t Read(std::span<std::uint8_t> into) override {
    if (memory_.position() + static_cast<std::int64_t>(into.size()) > fails_at_) {
      throw envelope::ConversionError::CannotRead(name(), reason_);
    }
    return memory_.Read(into);
  }
  void Seek(std::int64_t offset) override { memory_.Seek(offset); }
  std::int64_t position() const override { return memory_.position(); }

 private:
  std::vector<std::uint8_t> bytes_;
  envelope::MemoryByteSource memory_;
  std::int64_t size_;
  std::int64_t fails_at_;
  std::string reason_;
};

}  // namespace morvelin::test_support
