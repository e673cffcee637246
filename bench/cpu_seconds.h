// CPU seconds of the calling thread, for the timed harnesses: on a busy machine wall time also
// counts the waits for a core.
#pragma once

#include <ctime>

inline double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}
