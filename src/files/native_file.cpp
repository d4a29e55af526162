#include "files/native_file.h"

namespace morvelin::files {

NativeFile::NativeFile(NativeFile&& other) noexcept : handle_(other.handle_), owned_(other.owned_) {
  other.handle_ = kNoHandle;
  other.owned_ = false;
}

NativeFile& NativeFile::operator=(NativeFile&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = other.handle_;
    owned_ = other.owned_;
    other.handle_ = kNoHandle;
    other.owned_ = false;
  }
  return *this;
}

NativeFile::~NativeFile() { Release(); }

bool NativeFile::is_open() const { return handle_ != kNoHandle; }

}  // namespace morvelin::files
