#include "WinInetTransport.h"

#include <windows.h>
#include <wininet.h>

namespace openutils {

void* WinInetTransport::OpenSession(const char* agent) {
  return InternetOpenA(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
}

void* WinInetTransport::OpenUrl(void* session, const std::string& url) {
  // No time-outs are set: the platform's defaults apply.
  return InternetOpenUrlA(static_cast<HINTERNET>(session), url.c_str(), nullptr, 0,
                          INTERNET_FLAG_RELOAD, 0);
}

unsigned WinInetTransport::StatusCode(void* request) {
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!HttpQueryInfoA(static_cast<HINTERNET>(request),
                      HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
    return 0;
  return status;
}

bool WinInetTransport::Read(void* request, char* buffer, unsigned size, unsigned* count) {
  DWORD got = 0;
  BOOL ok = InternetReadFile(static_cast<HINTERNET>(request), buffer, size, &got);
  *count = got;
  return ok != FALSE;
}

void WinInetTransport::Close(void* handle) {
  InternetCloseHandle(static_cast<HINTERNET>(handle));
}

bool WinInetTransport::IsConnected() {
  DWORD flags = 0;
  return InternetGetConnectedState(&flags, 0) != FALSE;
}

void WinInetTransport::AttemptConnect() {
  InternetAttemptConnect(0);
}

void InstallWinInetTransport() {
  static WinInetTransport s_winInet;
  SetHttpTransport(&s_winInet);
}

}  // namespace openutils
