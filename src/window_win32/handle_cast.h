#pragma once

#include <cstdint>

namespace morvelin::window_win32 {

// The Win32 API hands pointers and handles over in integers: message
// parameters, window data, a control's number in place of a menu. This is
// the one place they turn back into what they are.
template <typename Pointer>
Pointer FromInteger(std::intptr_t value) {
  return reinterpret_cast<Pointer>(value);  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace morvelin::window_win32
