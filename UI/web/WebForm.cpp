/*
 * Collects named values, turns them into a GET address and reads the answer through a replaceable
 * transport. Names and values sit in two vectors that share their indexes, so they must grow
 * together. Send opens a session and a request, and ReadReply needs that open request. The handles
 * stay with the form until the next Send, a move or the destructor.
 */
#include "WebForm.h"

#include <utility>

#include "HttpTransport.h"

namespace openutils {

namespace {

const char kAgentName[] = "WebForm 1";
const char kDuplicateName[] = "Duplicate variable name - ";
const char kUnknownName[] = "Variable not found - ";
const char kNoSession[] = "Error:- InternetOpen()";
const char kNoRequest[] = "No request made to server !";
const char kOverflow[] = "Buffer overflow !";

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i]))
      return false;
  }
  return true;
}

}  // namespace

bool IsPlainChar(unsigned char c) {
  c = static_cast<unsigned char>(LowerAscii(static_cast<char>(c)));
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Example: "a-b c" becomes "a%2db+c", since a hyphen is byte 0x2d.
std::string EncodeComponent(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    // Without the unsigned cast a byte above 0x7f could be negative where char is signed, and the
    // shift would index outside kHex.
    unsigned char c = static_cast<unsigned char>(ch);
    if (IsPlainChar(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

WebForm::WebForm(HttpTransport* transport) : m_transport(transport) {}

WebForm::~WebForm() {
  CloseHandles();
}

// The source gives up its handles, so its destructor does not close what this form now holds.
WebForm::WebForm(WebForm&& other) noexcept
    : m_names(std::move(other.m_names)),
      m_values(std::move(other.m_values)),
      m_server(std::move(other.m_server)),
      m_script(std::move(other.m_script)),
      m_session(std::exchange(other.m_session, nullptr)),
      m_request(std::exchange(other.m_request, nullptr)),
      m_bytesRead(other.m_bytesRead),
      m_transport(other.m_transport),
      m_openedBy(std::exchange(other.m_openedBy, nullptr)) {}

WebForm& WebForm::operator=(WebForm&& other) noexcept {
  // Moving a form onto itself would otherwise close the handles it is meant to keep.
  if (this != &other) {
    CloseHandles();
    m_names = std::move(other.m_names);
    m_values = std::move(other.m_values);
    m_server = std::move(other.m_server);
    m_script = std::move(other.m_script);
    m_session = std::exchange(other.m_session, nullptr);
    m_request = std::exchange(other.m_request, nullptr);
    m_bytesRead = other.m_bytesRead;
    m_transport = other.m_transport;
    m_openedBy = std::exchange(other.m_openedBy, nullptr);
  }
  return *this;
}

int WebForm::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < m_names.size(); ++i) {
    if (SameNameIgnoringCase(m_names[i], name))
      return static_cast<int>(i);
  }
  return -1;
}

void WebForm::AddField(const std::string& name, const std::string& value) {
  // Names clash regardless of ASCII case: "Acc" after "acc" throws. The test comes before both
  // pushes, so a refused field leaves the form unchanged.
  if (IndexOf(name) >= 0)
    throw WebFormException(kDuplicateName + name);
  m_names.push_back(name);
  m_values.push_back(value);
}

void WebForm::SetValue(const std::string& name, const std::string& value) {
  int i = IndexOf(name);
  if (i < 0)
    throw WebFormException(kUnknownName + name);
  m_values[static_cast<size_t>(i)] = value;
}

// A missing field and an empty value both give an empty string; HasField tells them apart.
std::string WebForm::ValueOf(const std::string& name) const {
  int i = IndexOf(name);
  return i < 0 ? std::string() : m_values[static_cast<size_t>(i)];
}

bool WebForm::HasField(const std::string& name) const {
  return IndexOf(name) >= 0;
}

std::string WebForm::BuildUrl() const {
  // Server and script are joined as they stand, with no slash added and no encoding. "s/" and
  // "a.php" with con=get and acc=12 give "s/a.php?con=get&acc=12".
  std::string url = m_server + m_script + "?";
  for (size_t i = 0; i < m_names.size(); ++i) {
    if (i > 0)
      url += '&';
    url += EncodeComponent(m_names[i]);
    url += '=';
    url += EncodeComponent(m_values[i]);
  }
  return url;
}

HttpTransport* WebForm::Transport() const {
  return m_transport ? m_transport : GetHttpTransport();
}

void WebForm::CloseHandles() {
  // The request was opened from the session, so it is closed first. Clearing the pointers makes a
  // repeated call harmless.
  if (m_openedBy) {
    if (m_request)
      m_openedBy->Close(m_request);
    if (m_session)
      m_openedBy->Close(m_session);
  }
  m_request = nullptr;
  m_session = nullptr;
  m_openedBy = nullptr;
}

bool WebForm::Send() {
  std::string url = BuildUrl();
  // Handles of an earlier Send go first. A leftover m_session would also pass the test below when
  // no transport is installed.
  CloseHandles();
  HttpTransport* transport = Transport();
  if (transport)
    m_session = transport->OpenSession(kAgentName);
  if (!m_session)
    throw WebFormException(kNoSession);
  // Recorded before the URL is opened, so the session can still be closed if that fails.
  m_openedBy = transport;
  m_request = transport->OpenUrl(m_session, url);
  if (!m_request)
    return false;
  // An error page is not the service's reply: judging its first byte could report a
  // failed change as done.
  if (transport->StatusCode(m_request) >= 400) {
    transport->Close(m_request);
    // With no request left, a later ReadReply throws instead of reading the error page.
    m_request = nullptr;
    return false;
  }
  return true;
}

bool WebForm::ReadReply(char* buffer, unsigned size) {
  if (!m_request)
    throw WebFormException(kNoRequest);
  // A reply may arrive in several pieces: keep reading until it ends or the limit is full.
  unsigned total = 0;
  while (total < size) {
    unsigned count = 0;
    // Each read asks only for the room that is left: with size 20 and a first piece of 12 bytes,
    // the next asks for 8.
    if (!m_openedBy->Read(m_request, buffer + total, size - total, &count)) {
      // A failure part-way discards the pieces already received, so a cut reply is not judged as a
      // whole one.
      m_bytesRead = 0;
      buffer[0] = '\0';
      return false;
    }
    if (count > size - total)
      throw WebFormException(kOverflow);
    if (count == 0)
      break;
    total += count;
  }
  m_bytesRead = total;
  // total is at most size, which is why the buffer needs one byte more.
  buffer[total] = '\0';
  return true;
}

}  // namespace openutils
