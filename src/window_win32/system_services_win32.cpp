#include <windows.h>

#include <array>

#include "envelope/conversion_error.h"
#include "files/display_name.h"
#include "files/native_file.h"
#include "window_win32/system_services.h"
#include "window_win32/wide_text.h"

namespace morvelin::window_win32 {

std::optional<std::int64_t> PerformanceCounter::QueryFrequency() {
  LARGE_INTEGER frequency{};
  if (!::QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return std::nullopt;
  return frequency.QuadPart;
}

std::int64_t PerformanceCounter::QueryTicks() {
  LARGE_INTEGER ticks{};
  ::QueryPerformanceCounter(&ticks);
  return ticks.QuadPart;
}

std::string WindowsUserLocale::DecimalSeparator() {
  // Windows allows up to three characters, and the terminating null.
  std::array<wchar_t, 4> separator{};
  const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator.data(),
                                       static_cast<int>(separator.size()));
  if (length <= 1) return ".";
  return Narrowed(std::wstring_view(separator.data(), static_cast<std::size_t>(length - 1)));
}

std::vector<std::uint8_t> WriterDenyingLoader::Load(const std::filesystem::path& path,
                                                    std::int64_t max_bytes) {
  // A second handle that shares reading only: the file layer's own handle,
  // which reads, can open beside it, but no writer can until it closes.
  const HANDLE guard = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (guard == INVALID_HANDLE_VALUE) {
    throw envelope::ConversionError::CannotOpen(files::DisplayName(path), files::LastSystemError());
  }
  struct Closer {
    HANDLE handle;
    ~Closer() { ::CloseHandle(handle); }
  } closer{guard};
  return loader_.Load(path, max_bytes);
}

}  // namespace morvelin::window_win32
