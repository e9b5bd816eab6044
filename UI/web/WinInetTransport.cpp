/*
 * Implements the transport interface with synchronous WinInet calls. OpenSession creates the root
 * handle, and OpenUrl splits the address, connects and sends the GET, so the response is ready for
 * StatusCode and Read when it returns. Time-outs are set on the session, connection and request
 * handles. The caller closes the request and the session.
 */
#include "WinInetTransport.h"

#include <windows.h>
#include <wininet.h>

namespace openutils {

namespace {
// Every request runs on the UI thread: a service that stalls must not hold the window
// for good.
constexpr DWORD kConnectTimeoutMs = 10000;
constexpr DWORD kSendTimeoutMs = 10000;
constexpr DWORD kReceiveTimeoutMs = 20000;

void SetTimeouts(HINTERNET handle) {
  DWORD connect = kConnectTimeoutMs, send = kSendTimeoutMs, receive = kReceiveTimeoutMs;
  InternetSetOptionA(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
  InternetSetOptionA(handle, INTERNET_OPTION_SEND_TIMEOUT, &send, sizeof send);
  InternetSetOptionA(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
}

// WinInet's component pointers lead into the whole address and are not zero-terminated there, so
// the length must limit the copy.
std::string Part(const char* text, DWORD length) {
  return text ? std::string(text, length) : std::string();
}
}  // namespace

void* WinInetTransport::OpenSession(const char* agent) {
  HINTERNET session = InternetOpenA(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (session)
    SetTimeouts(session);
  return session;
}

// Connection and request opened one by one, not by InternetOpenUrl: only a connection
// handle takes all three time-outs everywhere. The connection is the session's child and
// closes with it.
void* WinInetTransport::OpenUrl(void* session, const std::string& url) {
  URL_COMPONENTSA parts = {};
  parts.dwStructSize = sizeof parts;
  // A non-zero length with a null pointer asks InternetCrackUrlA for a pointer into url instead of
  // a copy. With zero the component would not be returned.
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
  if (!InternetCrackUrlA(url.c_str(), 0, 0, &parts))
    return nullptr;
  std::string host = Part(parts.lpszHostName, parts.dwHostNameLength);
  // The query is split off as extra info. Without joining it again, the form's fields would not be
  // sent.
  std::string object = Part(parts.lpszUrlPath, parts.dwUrlPathLength) +
                       Part(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  HINTERNET connection = InternetConnectA(static_cast<HINTERNET>(session), host.c_str(),
                                          parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP,
                                          0, 0);
  if (!connection)
    return nullptr;
  SetTimeouts(connection);
  // The account's addresses and the service's replies stay out of the user's cache.
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS)
    flags |= INTERNET_FLAG_SECURE;
  HINTERNET request = HttpOpenRequestA(connection, "GET", object.empty() ? "/" : object.c_str(),
                                       nullptr, nullptr, nullptr, flags, 0);
  if (request) {
    SetTimeouts(request);
    // Success means that an answer arrived, whatever its status; judging the status is left to
    // WebForm::Send.
    if (HttpSendRequestA(request, nullptr, 0, nullptr, 0))
      return request;
    InternetCloseHandle(request);
  }
  // Only failures reach this point. After a success the connection must stay open, because closing
  // it would close the request too.
  InternetCloseHandle(connection);
  return nullptr;
}

unsigned WinInetTransport::StatusCode(void* request) {
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!HttpQueryInfoA(static_cast<HINTERNET>(request),
                      HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
    return 0;
  // The number flag delivers an integer instead of text. The 0 returned on failure lies below
  // Send's limit of 400, so an unknown status does not reject the reply.
  return status;
}

bool WinInetTransport::Read(void* request, char* buffer, unsigned size, unsigned* count) {
  DWORD got = 0;
  BOOL ok = InternetReadFile(static_cast<HINTERNET>(request), buffer, size, &got);
  *count = got;
  // The end of the data is a successful read of 0 bytes, which is what ends the loop in ReadReply.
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
  // Static because the installed pointer must outlive every form that uses it; a repeated call
  // installs the same object.
  static WinInetTransport s_winInet;
  SetHttpTransport(&s_winInet);
}

}  // namespace openutils
