#include <random>

#include "files/temporary_name.h"

namespace morvelin::files {

// MinGW's libstdc++ draws on the system's rand_s() here.
void FillUnpredictably(std::span<unsigned char> into) {
  std::random_device device;
  for (unsigned char& byte : into) byte = static_cast<unsigned char>(device());
}

}  // namespace morvelin::files
