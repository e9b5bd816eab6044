/*
 * Launches the server script as a separate process, learns its port by polling a file the script
 * writes, and ends it by deleting that file. A port of 0 stands for "not running" throughout:
 * Start fills it in, Base builds the address from it, and Stop clears it. Start must therefore
 * succeed before Base gives a usable address.
 */
#include "WebServerProcess.h"

#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The DOS name of a Unix path: Wine's own conversion when there is one, else drive Z:.
std::string DosPath(const std::string& unixPath) {
  using ToDos = WCHAR* (*)(const char*);
  // Looked up at run time because only Wine exports this function; elsewhere the lookup gives null
  // and the Z: form is used.
  auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
  if (toDos) {
    if (WCHAR* wide = toDos(unixPath.c_str())) {
      char narrow[MAX_PATH * 2];
      // The length -1 includes the terminator, so a positive result means narrow is a complete C
      // string.
      int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof(narrow), nullptr, nullptr);
      HeapFree(GetProcessHeap(), 0, wide);
      if (n > 0)
        return narrow;
    }
  }
  std::string dos = "Z:" + unixPath;
  for (char& c : dos)
    if (c == '/')
      c = '\\';
  return dos;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// True once nothing listens on the port any more.
bool PortClosed(int port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET)
    return false;
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u_short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Only a refusal counts as closed; a time-out does not. The error code is read before
  // closesocket can change it.
  const bool refused = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == SOCKET_ERROR &&
                       WSAGetLastError() == WSAECONNREFUSED;
  closesocket(s);
  return refused;
}

}  // namespace

bool WebServerProcess::Start() {
  std::string python = Env("QUILLORA_PYTHON");
  std::string script = Env("QUILLORA_WEB_SERVER");
  std::string runDir = Env("QUILLORA_BUILD_DIR");
  if (python.empty() || script.empty() || runDir.empty()) {
    m_error = "QUILLORA_PYTHON, QUILLORA_WEB_SERVER or QUILLORA_BUILD_DIR is not set";
    return false;
  }
  // The process ID and a serial number keep the files of parallel runs and of several servers in
  // one run apart.
  static int s_serial = 0;
  m_portFileUnix = runDir + "/web_server_port_" + std::to_string(GetCurrentProcessId()) + "_" +
                   std::to_string(++s_serial);
  m_portFileDos = DosPath(m_portFileUnix);
  // A leftover file of the same name would be read as the new server's port.
  DeleteFileA(m_portFileDos.c_str());

  std::string command = "\"" + python + "\" \"" + script + "\" --port 0 --max-seconds 600" +
                        " --port-file \"" + m_portFileUnix + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  // CreateProcessA takes a writable buffer, so it gets a copy and the error messages keep the
  // original.
  std::string mutableCommand = command;
  if (!CreateProcessA(nullptr, &mutableCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi)) {
    m_error = "cannot start: " + command;
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);

  // Polls up to 200 times, 50 ms apart, so about ten seconds. A file that exists but holds no
  // number yet leaves the port at 0 and is tried again.
  for (int i = 0; i < 200 && m_port == 0; ++i) {
    if (FILE* f = std::fopen(m_portFileDos.c_str(), "r")) {
      if (std::fscanf(f, "%d", &m_port) != 1)
        m_port = 0;
      std::fclose(f);
    }
    if (m_port == 0)
      Sleep(50);
  }
  if (m_port == 0) {
    m_error = "no port file from: " + command;
    return false;
  }
  return true;
}

WebServerProcess::~WebServerProcess() {
  // Stop clears m_port, so the message needs this copy.
  const int port = m_port;
  EXPECT_TRUE(Stop()) << "the web server on port " << port << " did not end";
}

bool WebServerProcess::Stop() {
  if (m_port == 0)
    return true;
  // The server ends by itself once its port file is gone. Under Wine a Unix program has no
  // process handle to wait on; its port, refused, tells that it has ended.
  DeleteFileA(m_portFileDos.c_str());
  bool closed = false;
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) == 0) {
    for (int i = 0; i < 500 && !(closed = PortClosed(m_port)); ++i)
      Sleep(20);
    WSACleanup();
  }
  // Cleared even after a failure, so a second Stop, as from the destructor, returns true at once.
  m_port = 0;
  return closed;
}

std::string WebServerProcess::Base() const {
  return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}
