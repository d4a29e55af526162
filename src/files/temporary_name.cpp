#include "files/temporary_name.h"

#include <array>
#include <cstddef>

namespace morvelin::files {

std::string TemporaryName(std::string_view prefix) {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Bytes from 248 on would favour the first eight letters: they are drawn
  // again, so that every letter is as likely as the next.
  static constexpr std::size_t kEvenBelow = 256 - 256 % kLetters.size();
  static constexpr std::size_t kLength = 6;
  std::string name(prefix);
  std::array<unsigned char, 16> bytes{};
  std::size_t next = bytes.size();
  while (name.size() < prefix.size() + kLength) {
    if (next == bytes.size()) {
      FillUnpredictably(bytes);
      next = 0;
    }
    const std::size_t byte = bytes[next++];
    if (byte < kEvenBelow) name += kLetters[byte % kLetters.size()];
  }
  return name;
}

}  // namespace morvelin::files
