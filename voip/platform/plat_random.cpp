/*
 * Fills a buffer from the operating system's random generator, reporting failure as -1.
 */
#include "platform.h"

#ifdef _WIN32

#include <bcrypt.h>

int plat_random_bytes(void *buf, size_t n) {
  NTSTATUS st = BCryptGenRandom(NULL, (PUCHAR)buf, (ULONG)n, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  return st >= 0 ? 0 : -1;
}

#else

#include <errno.h>
#include <sys/random.h>

int plat_random_bytes(void *buf, size_t n) {
  unsigned char *p = (unsigned char *)buf;
  while (n > 0) {
    // May deliver fewer bytes than asked, so the loop continues after them.
    ssize_t got = getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    p += got;
    n -= (size_t)got;
  }
  return 0;
}

#endif
