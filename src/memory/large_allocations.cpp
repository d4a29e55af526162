// The window program's allocation policy: a large block from operator new
// starts on a large page boundary and is put on large pages, all of it,
// before it is first written (see PreferLargePages). This covers what the
// libraries allocate too, the editor's document above all: on a virtual
// machine, where the first write to each fresh page is costly, a large
// sample converts much sooner so (bench/README.md). Linked into a program,
// these definitions replace the standard library's; blocks still come from
// malloc's aligned_alloc, so the standard operator delete (free) frees them.
#include <cstdlib>
#include <new>

#include "memory/system_memory.h"

namespace {

using morvelin::memory::kLargePageBytes;
using morvelin::memory::PreferLargePages;

// Smaller blocks rarely hold a whole large page.
constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

void* Allocate(std::size_t size) noexcept {
  if (size < kLargeBlock) return std::malloc(size == 0 ? 1 : size);
  // Whole large pages: the part of the last one past the block costs no more
  // than the part of a small page would.
  const std::size_t whole = (size + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
  void* block = std::aligned_alloc(kLargePageBytes, whole);
  if (block != nullptr) PreferLargePages(block, whole);
  return block;
}

}  // namespace

void* operator new(std::size_t size) {
  for (;;) {
    if (void* block = Allocate(size)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* operator new[](std::size_t size) { return ::operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return ::operator new(size, std::nothrow);
}
