#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace morvelin::envelope {

// The bytes of one input, whose size is known before the first is read: the
// envelope's header counts the points before any point is written.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // How errors name the input: as the user gave it.
  virtual const std::string& name() const = 0;
  virtual std::int64_t size() const = 0;
  // Fills `into` from the current position and moves past what it read; it
  // reads less only at the end of the input, and nothing there. Throws
  // ConversionError when the input cannot be read or ends before size().
  virtual std::size_t Read(std::span<std::uint8_t> into) = 0;
  // Moves to `offset` bytes from the start, 0 <= offset <= size().
  virtual void Seek(std::int64_t offset) = 0;
  virtual std::int64_t position() const = 0;
};

// Bytes already in memory; the caller keeps them alive.
class MemoryByteSource final : public ByteSource {
 public:
  MemoryByteSource(std::span<const std::uint8_t> bytes, std::string name);

  const std::string& name() const override { return name_; }
  std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t Read(std::span<std::uint8_t> into) override;
  void Seek(std::int64_t offset) override;
  std::int64_t position() const override { return static_cast<std::int64_t>(position_); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::string name_;
  std::size_t position_ = 0;
};

// One reader's own place in an input that several readers take turns on:
// each read starts where this reader left off, whatever the others read
// since. The input stays the caller's and outlives it.
class PlacedByteSource final : public ByteSource {
 public:
  explicit PlacedByteSource(ByteSource& shared) : shared_(shared), position_(shared.position()) {}

  const std::string& name() const override { return shared_.name(); }
  std::int64_t size() const override { return shared_.size(); }
  std::size_t Read(std::span<std::uint8_t> into) override {
    if (shared_.position() != position_) shared_.Seek(position_);
    const std::size_t read = shared_.Read(into);
    position_ += static_cast<std::int64_t>(read);
    return read;
  }
  void Seek(std::int64_t offset) override { position_ = offset; }
  std::int64_t position() const override { return position_; }

 private:
  ByteSource& shared_;
  std::int64_t position_;
};

}  // namespace morvelin::envelope
