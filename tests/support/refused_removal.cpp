// Preloaded into a program under test: removing a file whose name is (or
// ends in "/" and) $MORVELIN_REFUSED_REMOVAL fails with EACCES, as in a
// folder the user may not change, while the program can still write there.
// No user, root least of all, can otherwise set that up.
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool Refused(const char* path) {
  const char* name = std::getenv("MORVELIN_REFUSED_REMOVAL");
  if (name == nullptr || path == nullptr) return false;
  const std::size_t name_size = std::strlen(name);
  const std::size_t path_size = std::strlen(path);
  if (path_size < name_size || std::strcmp(path + path_size - name_size, name) != 0) return false;
  return path_size == name_size || path[path_size - name_size - 1] == '/';
}

template <typename Function>
Function* Next(const char* name) {
  return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int remove(const char* path) {
  if (Refused(path)) {
    errno = EACCES;
    return -1;
  }
  return Next<int(const char*)>("remove")(path);
}

extern "C" int unlink(const char* path) {
  if (Refused(path)) {
    errno = EACCES;
    return -1;
  }
  return Next<int(const char*)>("unlink")(path);
}
