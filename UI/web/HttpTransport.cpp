/*
 * Shares one transport across the process through an atomic pointer that does not own its object:
 * whoever installs a transport must keep it alive. With none installed, the connection helpers
 * report false or do nothing.
 */
#include "HttpTransport.h"

#include <atomic>

namespace openutils {

namespace {
std::atomic<HttpTransport*> s_transport{nullptr};
}

HttpTransport* GetHttpTransport() {
  return s_transport.load();
}

HttpTransport* SetHttpTransport(HttpTransport* transport) {
  return s_transport.exchange(transport);
}

}  // namespace openutils

bool IsInternetConnected() {
  openutils::HttpTransport* transport = openutils::GetHttpTransport();
  return transport != nullptr && transport->IsConnected();
}

void AttemptInternetConnect() {
  if (openutils::HttpTransport* transport = openutils::GetHttpTransport())
    transport->AttemptConnect();
}
