#include "files/temporary_name.h"

#include <random>

namespace morvelin::files {

std::string TemporaryName(std::string_view prefix) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string name(prefix);
  for (int i = 0; i < 6; ++i) name += kLetters[pick(device)];
  return name;
}

}  // namespace morvelin::files
