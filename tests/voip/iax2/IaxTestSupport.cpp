/*
 * Runs the protocol stack without a network or a real clock. SetUp installs hooks that reach the
 * running test through a static pointer: receives are served from its inbox, sends are stored in
 * its sent list, and trace and error text is collected. Time stands still until a test advances
 * it, so timers can be stepped exactly. The builders and the datagram parser handle the wire bytes
 * themselves instead of calling the stack's encoder, which gives tests an independent view of the
 * format. TearDown takes the hooks out again before the pointer is cleared.
 */
#include "IaxTestSupport.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <sstream>

// The hooks are plain functions without a context for the test object, so they find it here. This
// allows one running test at a time.
IaxTest *IaxTest::current;
IaxTimeVal IaxTest::now;

static int FakeClock(IaxTimeVal *tv, void *) {
  *tv = IaxTest::now;
  return 0;
}

// Records the datagram before the result is chosen, so a send that is made to fail still appears
// in sent. The address is copied as IPv4.
static int CaptureSend(PlatSocket, const void *buf, int len, int, const struct sockaddr *to,
                       int) {
  SentDatagram d;
  d.bytes.assign((const uint8_t *)buf, (const uint8_t *)buf + len);
  memcpy(&d.to, to, sizeof(d.to));
  IaxTest::current->sent.push_back(d);
  return IaxTest::current->send_result ? IaxTest::current->send_result : len;
}

// Puts the error where the platform's socket calls leave it, then returns -1 as they do.
static int FailWith(int error) {
#ifdef _WIN32
  WSASetLastError(error);
#else
  errno = error;
#endif
  return -1;
}

static int ScriptedRecv(PlatSocket, void *buf, int len, int, struct sockaddr *from,
                        int *fromlen) {
  // An empty inbox looks like a non-blocking socket with nothing waiting, which ends the stack's
  // reading.
  auto &inbox = IaxTest::current->inbox;
#ifdef _WIN32
  if (inbox.empty()) return FailWith(WSAEWOULDBLOCK);
#else
  if (inbox.empty()) return FailWith(EAGAIN);
#endif
  // Taken as a copy, because removing the entry would leave a reference dangling.
  IaxTest::Incoming item = inbox.front();
  // With endless set, earlier entries are still used up and the last one stays.
  if (inbox.size() > 1 || !IaxTest::current->endless) inbox.pop_front();
  if (item.error) return FailWith(item.error);
  // A datagram larger than the buffer is cut to it and the rest is lost.
  int n = (int)item.datagram.size() < len ? (int)item.datagram.size() : len;
  memcpy(buf, item.datagram.data(), (size_t)n);
  memcpy(from, &item.from, sizeof(item.from));
  *fromlen = (int)sizeof(item.from);
  return n;
}

void IaxTest::SetUp() {
  // Clears state left in the stack before this test's hooks go in.
  IaxShutdown();
  current = this;
  now.sec = 1700000000;
  now.usec = 0;
  // Clock and network hooks must be in place before IaxInit, which would otherwise work with the
  // real ones.
  IaxSetClock(FakeClock);
  IaxSetNetworking(CaptureSend, ScriptedRecv);
  IaxSetOutputHook([](const char *t) { IaxTest::current->trace.push_back(t); });
  IaxSetErrorHook([](const char *t) { IaxTest::current->errors.push_back(t); });
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  // Names of parameterized tests contain slashes, which would be read as directories in the path.
  for (char &c : name)
    if (c == '/') c = '_';
  debug_path = ::testing::TempDir() + "iax_debug_" + name;
  IaxSetDebugPath((debug_path + ".0").c_str());
  IaxEnableDebug();
  ASSERT_EQ(0, IaxInit(0));  // replaced hooks: no socket, the port as passed
}

void IaxTest::TearDown() {
  IaxShutdown();
  // Moves the log away from the numbered files before they are removed.
  IaxSetDebugPath((debug_path + ".end").c_str());
  IaxSetDebugLimit(0);
  IaxSetNetworking(nullptr, nullptr);
  IaxSetOutputHook(nullptr);
  IaxSetErrorHook(nullptr);
  IaxSetClock(nullptr);
  IaxDisableDebug();
  // debug_files is the number of the current file, so the loop includes it: after two DebugLog
  // calls there are files 0, 1 and 2.
  for (int i = 0; i <= debug_files; i++) remove((debug_path + "." + std::to_string(i)).c_str());
  remove((debug_path + ".end").c_str());
  current = nullptr;
}

void IaxTest::Advance(int ms) { now = IaxAddMs(now, ms); }

IaxEvent *IaxTest::Poll() { return IaxGetEvent(0); }

// Polls before each step, so an event that is already due leaves the clock alone. With a limit of
// 10 and a step of 5 it polls at 0, 5 and 10, and the clock ends at 15 if nothing came. The step
// must be positive.
IaxEvent *IaxTest::PollFor(int limit_ms, int step_ms) {
  for (int t = 0; t <= limit_ms; t += step_ms) {
    IaxEvent *e = Poll();
    if (e) return e;
    Advance(step_ms);
  }
  return nullptr;
}

void IaxTest::Deliver(const Bytes &datagram, const struct sockaddr_in &from) {
  inbox.push_back({datagram, from, 0});
}

void IaxTest::DeliverError(int error) { inbox.push_back({Bytes(), peer, error}); }

// Fills in the address and call number directly, with no call setup, so a test starts with nothing
// sent.
IaxSession *IaxTest::Connected(int peercallno) {
  IaxSession *s = IaxCreateSession();
  s->peeraddr = peer;
  s->peercallno = peercallno;
  return s;
}

std::vector<Parsed> IaxTest::SentFrames() const {
  std::vector<Parsed> out;
  for (const SentDatagram &d : sent) out.push_back(ParseDatagram(d.bytes));
  return out;
}

std::string IaxTest::DebugLog() {
  std::string path = debug_path + "." + std::to_string(debug_files);
  debug_files++;
  // Switches to the next file before reading, so text returned once does not come back in a later
  // call.
  IaxSetDebugPath((debug_path + "." + std::to_string(debug_files)).c_str());
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  // On Windows the file is written in text mode: line ends come back as CR LF.
  std::string text;
  for (char c : ss.str())
    if (c != '\r') text += c;
  return text;
}

std::string IaxTest::Errors() const {
  std::string all;
  for (const std::string &e : errors) all += e;
  return all;
}

std::string IaxTest::Trace() const {
  std::string all;
  for (const std::string &t : trace) all += t;
  return all;
}

// A datagram too short for its header keeps the defaults in the fields that were not reached.
Parsed ParseDatagram(const Bytes &b) {
  Parsed p;
  if (b.size() < 4) return p;
  p.full = (b[0] & 0x80) != 0;
  // The top bit marks a full frame and is masked off: bytes 80 05 give call number 5.
  p.scall = ((b[0] << 8) | b[1]) & 0x7fff;
  if (!p.full) {
    p.ts = (uint32_t)((b[2] << 8) | b[3]);
    p.payload.assign(b.begin() + 4, b.end());
    return p;
  }
  if (b.size() < 12) return p;
  p.dcall = ((b[2] << 8) | b[3]) & 0x7fff;
  p.retrans = (b[2] & 0x80) != 0;
  p.ts = ((uint32_t)b[4] << 24) | ((uint32_t)b[5] << 16) | ((uint32_t)b[6] << 8) | b[7];
  p.oseq = b[8];
  p.iseq = b[9];
  p.type = b[10];
  p.csub = b[11];
  p.payload.assign(b.begin() + 12, b.end());
  if (p.type == IAX_FRAME_IAX) {
    size_t i = 0;
    while (i + 2 <= p.payload.size()) {
      int id = p.payload[i], len = p.payload[i + 1];
      // An element that runs past the end stops the split, and those before it are kept.
      if (i + 2 + len > p.payload.size()) break;
      p.ies[id] = Bytes(p.payload.begin() + i + 2, p.payload.begin() + i + 2 + len);
      i += 2 + len;
    }
  }
  return p;
}

// The length is a single byte, so the text must not exceed 255 bytes.
Bytes IeText(int id, const std::string &text) {
  Bytes b(2 + text.size());
  b[0] = (uint8_t)id;
  b[1] = (uint8_t)text.size();
  std::copy(text.begin(), text.end(), b.begin() + 2);
  return b;
}

Bytes IeU32(int id, uint32_t v) {
  return {(uint8_t)id, 4, (uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
}

Bytes IeU16(int id, uint16_t v) { return {(uint8_t)id, 2, (uint8_t)(v >> 8), (uint8_t)v}; }

Bytes IeAddr(int id, const char *ip, int port) {
  struct sockaddr_in a = Addr(ip, port);
  // The family is written low byte first on every host. Port and address are already in network
  // order and are copied as bytes, so 4569 gives 11 d9.
  Bytes b = {(uint8_t)id, 16, 2, 0};
  const uint8_t *pp = (const uint8_t *)&a.sin_port;
  b.insert(b.end(), pp, pp + 2);
  const uint8_t *ap = (const uint8_t *)&a.sin_addr;
  b.insert(b.end(), ap, ap + 4);
  b.insert(b.end(), 8, 0);
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The subclass goes in as the wire byte, so callers compress it themselves. Both call numbers must
// stay below 0x8000, because the top bits mark a full frame and a retry.
Bytes FullFrame(int scall, int dcall, uint32_t ts, int oseq, int iseq, int type, int csub,
                const Bytes &payload, bool retrans) {
  Bytes b = {(uint8_t)(0x80 | (scall >> 8)), (uint8_t)scall,
             (uint8_t)((retrans ? 0x80 : 0) | (dcall >> 8)), (uint8_t)dcall,
             (uint8_t)(ts >> 24), (uint8_t)(ts >> 16), (uint8_t)(ts >> 8), (uint8_t)ts,
             (uint8_t)oseq, (uint8_t)iseq, (uint8_t)type, (uint8_t)csub};
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

Bytes MiniFrame(int scall, uint16_t ts, const Bytes &payload) {
  // The mask keeps the top bit clear, which is what marks a mini frame.
  Bytes b = {(uint8_t)((scall >> 8) & 0x7f), (uint8_t)scall, (uint8_t)(ts >> 8), (uint8_t)ts};
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

struct sockaddr_in Addr(const char *ip, int port) {
  struct sockaddr_in a;
  memset(&a, 0, sizeof(a));
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)port);
  a.sin_addr.s_addr = inet_addr(ip);
  return a;
}
