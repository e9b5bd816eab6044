// A fake clock, a capturing send hook, a scripted receive hook and frame builders for
// unit tests of the protocol stack.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "iax_internal.h"

typedef std::vector<uint8_t> Bytes;

struct SentDatagram {
  Bytes bytes;
  struct sockaddr_in to;
};

// A datagram as the stack sent it, split into its header fields.
struct Parsed {
  bool full = false;
  int scall = 0, dcall = 0;
  uint32_t ts = 0;
  int oseq = 0, iseq = 0, type = 0, csub = 0;
  bool retrans = false;
  Bytes payload;
  std::map<int, Bytes> ies;  // IAX frames: elements by id (last one wins)
  std::string Ie(int id) const {
    auto it = ies.find(id);
    return it == ies.end() ? std::string() : std::string(it->second.begin(), it->second.end());
  }
  bool Has(int id) const { return ies.count(id) != 0; }
  uint32_t IeNum(int id) const {
    auto it = ies.find(id);
    uint32_t v = 0;
    if (it != ies.end())
      for (uint8_t b : it->second) v = (v << 8) | b;
    return v;
  }
};

Parsed ParseDatagram(const Bytes &b);

// Builders of datagrams that a peer would send.
Bytes IeText(int id, const std::string &text);
Bytes IeU32(int id, uint32_t v);
Bytes IeU16(int id, uint16_t v);
Bytes IeAddr(int id, const char *ip, int port);
Bytes Cat(std::initializer_list<Bytes> parts);
Bytes FullFrame(int scall, int dcall, uint32_t ts, int oseq, int iseq, int type, int csub,
                const Bytes &payload = Bytes(), bool retrans = false);
Bytes MiniFrame(int scall, uint16_t ts, const Bytes &payload);
struct sockaddr_in Addr(const char *ip, int port);

class IaxTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  void Advance(int ms);
  IaxEvent *Poll();
  // Polls until an event comes or the clock has moved by limit_ms in steps of step_ms.
  IaxEvent *PollFor(int limit_ms, int step_ms = 1);
  void Deliver(const Bytes &datagram, const struct sockaddr_in &from);
  void Deliver(const Bytes &datagram) { Deliver(datagram, peer); }
  // A receive that fails with this socket error in the datagram's place.
  void DeliverError(int error);
  // A session talking to `peer` whose peer call number is known.
  IaxSession *Connected(int peercallno = 77);
  std::vector<Parsed> SentFrames() const;
  Parsed LastSent() const { return ParseDatagram(sent.back().bytes); }
  // Debug-log text written since the last call.
  std::string DebugLog();
  std::string Errors() const;
  std::string Trace() const;

  struct sockaddr_in peer = Addr("127.0.0.1", 4569);
  std::vector<SentDatagram> sent;
  struct Incoming {
    Bytes datagram;
    struct sockaddr_in from;
    int error;  // non-zero: the receive fails with it
  };
  std::deque<Incoming> inbox;
  bool endless = false;  // the last datagram in the inbox is received again and again
  std::vector<std::string> trace, errors;
  int send_result = 0;  // 0: report every byte sent; otherwise returned as is

  static IaxTest *current;
  static IaxTimeVal now;
  std::string debug_path;
  int debug_files = 0;
};
