#include <sys/random.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <system_error>

#include "files/temporary_name.h"

namespace morvelin::files {

// getrandom() (glibc 2.25) rather than std::random_device: GCC 12's
// libstdc++, linked into the converter the Renoise tool ships, draws on
// arc4random() where glibc has it, and only glibc 2.36 on has it.
void FillUnpredictably(std::span<unsigned char> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t got = ::getrandom(into.data() + done, into.size() - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "no unpredictable bytes for a name");
    }
    done += static_cast<std::size_t>(got);
  }
}

}  // namespace morvelin::files
