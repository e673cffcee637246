// Memory for large arrays taken straight from the system rather than from the heap: the pages
// come zeroed, so nothing is written twice; they are mapped in large pages where the system
// allows it, which makes their first touch and their release several times cheaper; and they
// go back to the system as soon as they are released.
#pragma once

#include <cstddef>

namespace host {

// `bytes` (more than 0) of zeroed memory; throws std::bad_alloc when the system refuses them.
void* mapLargeArray(size_t bytes);
// Gives back what mapLargeArray(bytes) gave.
void unmapLargeArray(void* p, size_t bytes) noexcept;

}  // namespace host
