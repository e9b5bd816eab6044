// The HTTP layer under WebForm: WinInet in the dialer, a fake in unit tests.
#pragma once

#include <string>

namespace openutils {

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;

  // A session for the given agent name; nullptr when none can be opened.
  virtual void* OpenSession(const char* agent) = 0;
  // One uncached GET of url on the session; nullptr when the URL cannot be opened.
  virtual void* OpenUrl(void* session, const std::string& url) = 0;
  // The HTTP status of an opened request, 0 when it is not known.
  virtual unsigned StatusCode(void* request) = 0;
  // One read of at most size bytes; count receives what was delivered, 0 at the end.
  virtual bool Read(void* request, char* buffer, unsigned size, unsigned* count) = 0;
  virtual void Close(void* handle) = 0;

  virtual bool IsConnected() = 0;
  virtual void AttemptConnect() = 0;
};

// The transport every form uses unless it was given its own. The dialer installs
// WinInet at start (InstallWinInetTransport); until then requests find no session.
HttpTransport* GetHttpTransport();
// Returns the transport that was installed before.
HttpTransport* SetHttpTransport(HttpTransport* transport);

}  // namespace openutils

// True when the system reports an Internet connection.
bool IsInternetConnected();
// Asks the system to establish a connection; the outcome is not reported.
void AttemptInternetConnect();
