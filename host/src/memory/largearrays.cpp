// Large arrays mapped straight from the system.
#include "host/largearrays.h"

#include <sys/mman.h>

#include <new>

namespace host {

void* mapLargeArray(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  madvise(p, bytes, MADV_HUGEPAGE);  // fewer page faults and address-cache misses; a hint
  return p;
}

void unmapLargeArray(void* p, size_t bytes) noexcept { munmap(p, bytes); }

}  // namespace host
