// The IAX2 test server's control port, as with_server.py hands it to a test:
// QUILLORA_IAX2_PORT (UDP) and QUILLORA_IAX2_CONTROL (TCP, one command per line).
#pragma once

#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform.h"

namespace iax2_server {

inline int EnvInt(const char* name) {
  const char* v = getenv(name);
  return v ? atoi(v) : 0;
}

// One command on the server's control port; its reply line.
inline std::string Control(const std::string& command) {
  PlatSocket s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  struct sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)EnvInt("QUILLORA_IAX2_CONTROL"));
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  if (connect(s, (struct sockaddr*)&a, sizeof a) != 0) {
    plat_socket_close(s);
    return "ERR connect";
  }
  std::string line = command + "\n";
  send(s, line.c_str(), (int)line.size(), 0);
  std::string reply;
  char c;
  while (recv(s, &c, 1, 0) == 1 && c != '\n') reply += c;
  plat_socket_close(s);
  return reply;
}

}  // namespace iax2_server
