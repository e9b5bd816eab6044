// A scripted HTTP layer for the web-service unit tests: it records every URL asked
// for and answers with a reply split into the pieces the test chose.
#pragma once

#include <string>
#include <vector>

#include "HttpTransport.h"

class FakeHttpTransport : public openutils::HttpTransport {
 public:
  // What the next requests get.
  bool sessionOpens = true;
  bool urlOpens = true;
  bool readFails = false;
  bool connected = true;
  unsigned status = 200;
  std::vector<std::string> pieces;  // one read delivers at most one piece
  unsigned overReport = 0;          // added to each read's count, to fake a broken layer

  // What happened.
  std::vector<std::string> urls;
  std::vector<std::string> agents;
  std::vector<unsigned> readSizes;
  int openHandles = 0;
  int connectAttempts = 0;

  void Reply(const std::string& text) { pieces = {text}; }

  void* OpenSession(const char* agent) override {
    agents.push_back(agent);
    if (!sessionOpens)
      return nullptr;
    ++openHandles;
    return &m_session;
  }
  void* OpenUrl(void*, const std::string& url) override {
    urls.push_back(url);
    if (!urlOpens)
      return nullptr;
    ++openHandles;
    m_next = 0;
    m_offset = 0;
    return &m_request;
  }
  unsigned StatusCode(void*) override { return status; }
  bool Read(void*, char* buffer, unsigned size, unsigned* count) override {
    readSizes.push_back(size);
    *count = 0;
    if (readFails)
      return false;
    while (m_next < pieces.size() && m_offset == pieces[m_next].size()) {
      ++m_next;
      m_offset = 0;
    }
    if (m_next == pieces.size())
      return true;
    const std::string& piece = pieces[m_next];
    size_t n = std::min<size_t>(size, piece.size() - m_offset);
    piece.copy(buffer, n, m_offset);
    m_offset += n;
    *count = static_cast<unsigned>(n) + overReport;
    return true;
  }
  void Close(void*) override { --openHandles; }
  bool IsConnected() override { return connected; }
  void AttemptConnect() override { ++connectAttempts; }

 private:
  char m_session = 0;
  char m_request = 0;
  size_t m_next = 0;
  size_t m_offset = 0;
};

// Installs a fake as the process-wide transport for one test.
class ScopedTransport {
 public:
  explicit ScopedTransport(openutils::HttpTransport* t) : m_old(openutils::SetHttpTransport(t)) {}
  ~ScopedTransport() { openutils::SetHttpTransport(m_old); }

 private:
  openutils::HttpTransport* m_old;
};
