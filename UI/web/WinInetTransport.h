// WebForm's HTTP layer on Windows: WinInet with the system's proxy settings.
#pragma once

#include "HttpTransport.h"

namespace openutils {

class WinInetTransport : public HttpTransport {
 public:
  void* OpenSession(const char* agent) override;
  void* OpenUrl(void* session, const std::string& url) override;
  unsigned StatusCode(void* request) override;
  bool Read(void* request, char* buffer, unsigned size, unsigned* count) override;
  void Close(void* handle) override;
  bool IsConnected() override;
  void AttemptConnect() override;
};

// Makes WinInet the process-wide transport of every form; called once at start.
void InstallWinInetTransport();

}  // namespace openutils
