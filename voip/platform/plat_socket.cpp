/*
 * Wraps Winsock and BSD sockets behind one set of calls returning 0 or -1, and resolves IPv4
 * hosts. Callers pass the code from plat_socket_last_error to the two classifiers.
 */
#include "platform.h"

#include <string.h>

#ifdef _WIN32

int plat_socket_startup(void) {
  static int started;
  if (started) return 0;
  WSADATA data;
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return -1;
  started = 1;
  return 0;
}

int plat_socket_close(PlatSocket s) { return closesocket(s) == 0 ? 0 : -1; }

int plat_socket_set_nonblocking(PlatSocket s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0 ? 0 : -1;
}

int plat_socket_last_error(void) { return WSAGetLastError(); }

// A reset counts as try again too, so a receive loop goes on after one unreachable peer;
// plat_socket_peer_unreachable tells the cases apart.
int plat_socket_would_block(int err) { return err == WSAEWOULDBLOCK || err == WSAECONNRESET; }

int plat_socket_peer_unreachable(int err) { return err == WSAECONNRESET; }

#else

#include <errno.h>
#include <fcntl.h>

int plat_socket_startup(void) { return 0; }

int plat_socket_close(PlatSocket s) { return close(s) == 0 ? 0 : -1; }

int plat_socket_set_nonblocking(PlatSocket s) {
  // The existing flags are read first so that setting O_NONBLOCK keeps them.
  int flags = fcntl(s, F_GETFL, 0);
  if (flags < 0) return -1;
  return fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0 ? 0 : -1;
}

int plat_socket_last_error(void) { return errno; }

int plat_socket_would_block(int err) {
  return err == EAGAIN || err == EWOULDBLOCK || err == EINTR || err == ECONNREFUSED;
}

int plat_socket_peer_unreachable(int err) { return err == ECONNREFUSED; }

#endif

int plat_resolve_ipv4(const char *host, struct in_addr *out) {
  if (!host || !*host || plat_socket_startup() < 0) return -1;
  unsigned long a = inet_addr(host);
  if (a != INADDR_NONE || strcmp(host, "255.255.255.255") == 0) {
    out->s_addr = (uint32_t)a;
    return 0;
  }
  struct hostent *he = gethostbyname(host);
  if (!he || he->h_addrtype != AF_INET || he->h_length != 4 || !he->h_addr_list[0]) return -1;
  memcpy(&out->s_addr, he->h_addr_list[0], 4);
  return 0;
}
