// A program that needs glibc 2.35 and no later: _dl_find_object() came with
// 2.35.
#include <dlfcn.h>

namespace {
int g_anything = 0;
}  // namespace

int main() {
  dl_find_object found{};
  return _dl_find_object(&g_anything, &found) == 0 ? 0 : 1;
}
