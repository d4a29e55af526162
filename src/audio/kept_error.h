#pragma once

#include <exception>
#include <utility>

namespace morvelin::audio {

// An error of the input cannot cross a C library's code: the callback that
// met it keeps it and tells the library that it failed, and the error is
// thrown again once the library has returned.
class KeptError {
 public:
  // What `call` returns; `on_error` once it has thrown, the first error kept.
  template <typename Call, typename Result>
  Result Guarded(Call call, Result on_error) noexcept {
    try {
      return call();
    } catch (...) {
      if (!error_) error_ = std::current_exception();
      return on_error;
    }
  }

  // Throws the error kept, if there is one, and forgets it.
  void Rethrow() {
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  std::exception_ptr error_;
};

}  // namespace morvelin::audio
