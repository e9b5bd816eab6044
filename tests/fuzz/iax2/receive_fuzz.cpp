// Arbitrary datagrams into the receive path: session matching, element parsing, event
// delivery and the stack's own answers, on a fake clock.
//
// Input: records of [clock step in ms][source][length high][length low][datagram...].
// Source bit 0 picks a stranger instead of the server, bit 1 the transfer address.
// Each input starts from a clean stack with one placed call (call number 1) and one
// registration (call number 2), both with the server at 127.0.0.1:4569; as in the engine,
// only the server may open calls.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "iax_internal.h"

static IaxTimeVal g_now;

static int FakeClock(IaxTimeVal *tv, void *) {
  *tv = g_now;
  return 0;
}

static int Discard(PlatSocket, const void *, int len, int, const struct sockaddr *, int) {
  return len;
}

static const uint8_t *g_datagram;
static int g_datagram_len;
static struct sockaddr_in g_from;

static int FeedOne(PlatSocket, void *buf, int len, int, struct sockaddr *from, int *fromlen) {
  if (!g_datagram) return -1;
  int n = g_datagram_len < len ? g_datagram_len : len;
  memcpy(buf, g_datagram, (size_t)n);
  memcpy(from, &g_from, sizeof(g_from));
  *fromlen = (int)sizeof(g_from);
  g_datagram = nullptr;
  return n;
}

static void Quiet(const char *) {}

static const char *OnlyTheServer(const struct sockaddr_in *from) {
  return from->sin_addr.s_addr == inet_addr("127.0.0.1") ? nullptr : "stranger";
}

static void Drain() {
  for (int i = 0; i < 64; i++) {
    IaxEvent *e = IaxGetEvent(0);
    if (!e) break;
    // Read every field the engine reads.
    volatile int sink = e->etype + e->subclass + (int)e->ts + e->datalen;
    if (e->ies.called_number) sink += (int)strlen(e->ies.called_number);
    if (e->ies.cause) sink += (int)strlen(e->ies.cause);
    if (e->datalen) sink += e->data[e->datalen - 1] + e->data[e->datalen];
    (void)sink;
    IaxFreeEvent(e);
  }
}

static struct sockaddr_in MakeAddr(const char *ip, int port) {
  struct sockaddr_in a;
  memset(&a, 0, sizeof(a));
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)port);
  a.sin_addr.s_addr = inet_addr(ip);
  return a;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  IaxShutdown();
  g_now.sec = 1700000000;
  g_now.usec = 0;
  IaxSetClock(FakeClock);
  IaxSetNetworking(Discard, FeedOne);
  IaxSetOutputHook(Quiet);
  IaxSetErrorHook(Quiet);
  IaxDisableDebug();
  IaxSetCallScreen(OnlyTheServer);
  IaxInit(0);
  g_iax.callno_seed = 1;
  IaxSession *call = IaxCreateSession();
  IaxCall(call, "1001", "fuzz", "1001:1234@127.0.0.1/600", nullptr, 0, IAX_FORMAT_ULAW,
          IAX_FORMAT_ULAW | IAX_FORMAT_G729A);
  IaxSession *reg = IaxCreateSession();
  IaxRegister(reg, "127.0.0.1", "1001", "1234", 60);

  const struct sockaddr_in server = MakeAddr("127.0.0.1", 4569);
  const struct sockaddr_in stranger = MakeAddr("10.0.0.9", 4569);
  const struct sockaddr_in far_end = MakeAddr("10.0.0.8", 4600);
  size_t pos = 0;
  while (pos + 4 <= size) {
    int step = data[pos];
    int source = data[pos + 1];
    size_t len = ((size_t)data[pos + 2] << 8) | data[pos + 3];
    pos += 4;
    if (len > size - pos) len = size - pos;
    g_now = IaxAddMs(g_now, step);
    g_from = (source & 2) ? far_end : (source & 1) ? stranger : server;
    g_datagram = data + pos;
    g_datagram_len = (int)len;
    Drain();
    // Now and then the engine acts on what it holds.
    if ((source & 0x0c) == 0x04 && IaxSessionIsValid(call))
      IaxSendVoice(call, IAX_FORMAT_ULAW, data + pos, len > 160 ? 160 : (int)len, 160);
    if ((source & 0x0c) == 0x08 && IaxSessionIsValid(call)) IaxSendDtmf(call, '5');
    pos += len;
  }
  // Let retransmissions, pings and give-ups run their course.
  for (int i = 0; i < 12; i++) {
    g_now = IaxAddMs(g_now, 10000);
    Drain();
  }
  return 0;
}
