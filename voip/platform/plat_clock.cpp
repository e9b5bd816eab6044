/*
 * Reads the system's monotonic counter and scales it to microseconds.
 */
#include "platform.h"

#ifdef _WIN32

int64_t plat_monotonic_us(void) {
  static LARGE_INTEGER freq;
  if (!freq.QuadPart) QueryPerformanceFrequency(&freq);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // Split to keep the multiplication from overflowing on long uptimes.
  int64_t whole = now.QuadPart / freq.QuadPart;
  // At 10 MHz, 25,000,005 ticks split into 2 seconds and 5,000,005 ticks, giving 2,500,000.
  int64_t part = now.QuadPart % freq.QuadPart;
  return whole * 1000000 + part * 1000000 / freq.QuadPart;
}

#else

#include <time.h>

int64_t plat_monotonic_us(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

#endif
