#pragma once

#include <string>
#include <string_view>

namespace morvelin::window_win32 {

// UTF-8 to the UTF-16 of the Win32 API and back.
std::wstring Widened(std::string_view utf8);
std::string Narrowed(std::wstring_view utf16);

}  // namespace morvelin::window_win32
