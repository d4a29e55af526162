#pragma once

#if defined(__linux__)

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>

// GCC names AddressSanitizer with a macro, clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
#define MORVELIN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVELIN_ADDRESS_SANITIZER 1
#endif
#endif

namespace morvelin::test_support {

// What the process maps now (VmSize), in bytes, from the kernel's own
// account; -1 where it does not say.
inline std::int64_t MappedBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmSize:")) return std::stoll(line.substr(7)) * 1024;
  }
  return -1;
}

// Lowers the address-space limit (ulimit -v) to what the process maps now
// and `room` bytes more, for as long as it lives; then puts the limit back.
// With AddressSanitizer, whose shadow memory needs its own room, it does
// nothing: check applied() first.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(std::int64_t room) {
#if !defined(MORVELIN_ADDRESS_SANITIZER)
    if (::getrlimit(RLIMIT_AS, &before_) != 0) return;
    limit_ = MappedBytes() + room;
    if (before_.rlim_max != RLIM_INFINITY && static_cast<std::int64_t>(before_.rlim_max) < limit_) {
      return;
    }
    rlimit lowered = before_;
    lowered.rlim_cur = static_cast<rlim_t>(limit_);
    applied_ = ::setrlimit(RLIMIT_AS, &lowered) == 0;
#else
    (void)room;
#endif
  }
  ~AddressSpaceLimit() {
    if (applied_) ::setrlimit(RLIMIT_AS, &before_);
  }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

  bool applied() const { return applied_; }
  std::int64_t limit() const { return limit_; }

 private:
  rlimit before_{};
  std::int64_t limit_ = 0;
  bool applied_ = false;
};

}  // namespace morvelin::test_support

#endif
