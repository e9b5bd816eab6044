// Starts tools/web_server/web_server.py on a free port for one test and stops it after.
// Under Wine the server is a Unix program: it is started by its Unix path and stops
// itself once the port file it wrote is removed.
#pragma once

#include <string>

class WebServerProcess {
 public:
  WebServerProcess() = default;
  // A server that does not stop fails the test that ran it.
  ~WebServerProcess();
  WebServerProcess(const WebServerProcess&) = delete;
  WebServerProcess& operator=(const WebServerProcess&) = delete;

  // On a free port; false with a reason in Error() when the server could not be started.
  // An outage is the server's "gone" fault, not a Stop: another program could take the port.
  bool Start();
  // True once it has ended (its port refused), or when it was not running.
  [[nodiscard]] bool Stop();
  int Port() const { return m_port; }
  // "http://127.0.0.1:<port>/"
  std::string Base() const;
  const std::string& Error() const { return m_error; }

 private:
  std::string m_portFileUnix;
  std::string m_portFileDos;
  std::string m_error;
  int m_port = 0;
};
