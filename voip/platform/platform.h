// The one place below the application that knows Windows from Linux:
// sockets (Winsock 1.1 / BSD), threads and locks, the monotonic clock, random bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#include <windows.h>
#include <winsock.h>
typedef SOCKET PlatSocket;
typedef int plat_socklen_t;
#define PLAT_INVALID_SOCKET INVALID_SOCKET
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>
typedef int PlatSocket;
typedef socklen_t plat_socklen_t;
#define PLAT_INVALID_SOCKET (-1)
#endif

// Sockets. plat_socket_startup is idempotent and must precede any other socket call.
int plat_socket_startup(void);
int plat_socket_close(PlatSocket s);
int plat_socket_set_nonblocking(PlatSocket s);
int plat_socket_last_error(void);
// True when the last error only means "nothing to read / try again".
int plat_socket_would_block(int err);
// True when the error reports that a datagram we sent found no listener (an ICMP port
// unreachable), which a UDP socket hands to a later receive instead of a datagram.
int plat_socket_peer_unreachable(int err);
// Resolves a host name or dotted address to an IPv4 address (network order); 0 or -1.
int plat_resolve_ipv4(const char *host, struct in_addr *out);

// A recursive lock.
struct PlatMutex {
#ifdef _WIN32
  CRITICAL_SECTION cs;
#else
  pthread_mutex_t m;
#endif
};
void plat_mutex_init(PlatMutex *m);
void plat_mutex_destroy(PlatMutex *m);
void plat_mutex_lock(PlatMutex *m);
void plat_mutex_unlock(PlatMutex *m);

struct PlatThread {
#ifdef _WIN32
  HANDLE handle;
#else
  pthread_t thread;
  int joined;
  volatile int done;
#endif
  void (*fn)(void *);
  void *arg;
  int running;
};
// Starts fn(arg) on a new thread; time_critical asks for the highest priority the system gives.
int plat_thread_start(PlatThread *t, void (*fn)(void *), void *arg, int time_critical);
// Waits at most timeout_ms for the thread to end: 0 when it ended, -1 when it is still running.
int plat_thread_join(PlatThread *t, unsigned timeout_ms);
unsigned long plat_thread_id(void);
void plat_sleep_ms(unsigned ms);
// Finer scheduler ticks while a real-time loop runs (Windows' default tick is 15.6 ms).
void plat_timer_resolution_begin(void);
void plat_timer_resolution_end(void);

// Microseconds from an arbitrary origin; never goes back, unaffected by wall-clock changes.
int64_t plat_monotonic_us(void);

// Fills buf from the system's cryptographic random source; 0 or -1.
int plat_random_bytes(void *buf, size_t n);
