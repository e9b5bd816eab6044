// Input: byte 0 sets the piece size the fake HTTP layer delivers, the rest is the reply.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "HttpTransport.h"
#include "WebForm.h"
#include "WebReplies.h"

namespace {

// Runs arbitrary bytes through the web reply code in two ways and aborts when a result is wrong.
// First they are an HTTP body, which PieceTransport hands out in pieces while a WebForm reads it
// under several limits. Then they go straight to the list parsers, whose field sizes are checked,
// and to the judging functions, whose answers are ignored. The transport keeps its read offset, so
// each limit needs a new one.
class PieceTransport : public openutils::HttpTransport {
 public:
  PieceTransport(const std::string& reply, size_t piece) : m_reply(reply), m_piece(piece) {}
  void* OpenSession(const char*) override { return this; }
  void* OpenUrl(void*, const std::string&) override { return this; }
  unsigned StatusCode(void*) override { return 200; }
  bool Read(void*, char* buffer, unsigned size, unsigned* count) override {
    // A 10-byte reply in pieces of 4 arrives as 4, 4, 2 and then 0 bytes; the end is a successful
    // read of nothing.
    size_t n = std::min<size_t>({static_cast<size_t>(size), m_piece, m_reply.size() - m_offset});
    std::memcpy(buffer, m_reply.data() + m_offset, n);
    m_offset += n;
    *count = static_cast<unsigned>(n);
    return true;
  }
  void Close(void*) override {}
  bool IsConnected() override { return true; }
  void AttemptConnect() override {}

 private:
  std::string m_reply;
  size_t m_piece;
  size_t m_offset = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  // Gives 1 to 64; a piece of 0 would look like the end of the reply.
  size_t piece = data[0] % 64 + 1;
  std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);

  for (unsigned limit : {1u, 16u, 20u, 500u, 1000u}) {
    PieceTransport http(reply, piece);
    openutils::WebForm form(&http);
    if (!form.Send())
      abort();
    // One byte more than the limit, for the terminator; the filler shows up if that is not
    // written.
    std::string buffer(limit + 1, '#');
    if (!form.ReadReply(&buffer[0], limit))
      abort();
    size_t expected = std::min<size_t>(limit, reply.size());
    if (form.BytesRead() != expected || buffer[expected] != '\0' ||
        buffer.compare(0, expected, reply, 0, expected) != 0)
      abort();
  }

  for (const ContactFields& c : ParseContactList(reply.data(), reply.size())) {
    if (c.nick.empty())
      abort();
    for (const std::string* f :
         {&c.nick, &c.buddyacc, &c.groupname, &c.pstn1, &c.pstn2, &c.pstn3, &c.deftel, &c.usrconid})
      if (f->size() > kMaxContactField)
        abort();
  }
  for (const std::string& g : ParseGroupList(reply.data(), reply.size()))
    if (g.size() > kMaxGroupName)
      abort();
  std::string text(reply.c_str());  // judging sees the zero-terminated text
  IsAccountAccepted(text.c_str());
  IsShortReplyDone(text.c_str());
  JudgeAddContactReply(text.c_str());
  return 0;
}
