// A named-variable form sent to the web service as one HTTP GET.
#pragma once

#include <string>
#include <vector>

namespace openutils {

class HttpTransport;

class WebFormException {
 public:
  explicit WebFormException(std::string message) : m_message(std::move(message)) {}
  const std::string& Message() const { return m_message; }

 private:
  std::string m_message;
};

class WebForm {
 public:
  // transport: the HTTP layer to use; nullptr means the process-wide one at send time.
  explicit WebForm(HttpTransport* transport = nullptr);
  ~WebForm();
  WebForm(const WebForm&) = delete;
  WebForm& operator=(const WebForm&) = delete;
  // A form that is replaced closes its own handles first.
  WebForm(WebForm&& other) noexcept;
  WebForm& operator=(WebForm&& other) noexcept;

  void AddField(const std::string& name, const std::string& value);
  void SetValue(const std::string& name, const std::string& value);
  std::string ValueOf(const std::string& name) const;
  bool HasField(const std::string& name) const;

  void SetServer(const std::string& server) { m_server = server; }
  void SetScript(const std::string& script) { m_script = script; }
  std::string Server() const { return m_server; }

  // Server, script, "?" and the encoded pairs joined by "&".
  std::string BuildUrl() const;

  // Opens the URL; true when it could be opened and the server did not answer with
  // an HTTP error status.
  bool Send();
  // Reads until the reply ends or size bytes have arrived, then stores a zero byte
  // after them: buffer must hold size + 1 bytes. False when a read fails; the buffer
  // then holds an empty text.
  bool ReadReply(char* buffer, unsigned size);
  unsigned BytesRead() const { return m_bytesRead; }

 private:
  int IndexOf(const std::string& name) const;
  HttpTransport* Transport() const;
  void CloseHandles();

  std::vector<std::string> m_names;
  std::vector<std::string> m_values;
  std::string m_server;
  std::string m_script;
  void* m_session = nullptr;
  void* m_request = nullptr;
  unsigned m_bytesRead = 0;
  HttpTransport* m_transport = nullptr;
  // The transport that opened the handles, so they go back to the one that made them.
  HttpTransport* m_openedBy = nullptr;
};

// Form encoding: letters and digits stay, a blank becomes "+", every other byte
// (full stop, hyphen, underscore and asterisk included) "%xx" in lower-case hex.
std::string EncodeComponent(const std::string& text);
bool IsPlainChar(unsigned char c);

}  // namespace openutils
