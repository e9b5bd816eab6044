// The stack's own work per received mini voice frame and per sent voice frame, against
// the two system calls that carry them (a bare recvfrom plus sendto on loopback).
// The ratios printed at the end come from this one run.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <map>
#include <string>

#include "iax_internal.h"

namespace {

IaxTimeVal g_now;
int FakeClock(IaxTimeVal *tv, void *) {
  *tv = g_now;
  return 0;
}
void Step20ms() { g_now = IaxAddMs(g_now, 20); }

int Discard(PlatSocket, const void *, int len, int, const struct sockaddr *, int) { return len; }

unsigned char g_mini[4 + 160];
unsigned char g_full[12 + 160];
const unsigned char *g_next;  // the datagram the next read returns, once
int g_next_len;
struct sockaddr_in g_server;
int FeedMini(PlatSocket, void *buf, int, int, struct sockaddr *from, int *fromlen) {
  if (!g_next) return -1;
  memcpy(buf, g_next, (size_t)g_next_len);
  g_next = nullptr;
  memcpy(from, &g_server, sizeof(g_server));
  *fromlen = (int)sizeof(g_server);
  return g_next_len;
}
void Quiet(const char *) {}

// A call in progress: the server's first full voice frame has fixed the format.
IaxSession *StartCall(bool debug) {
  IaxShutdown();
  g_now.sec = 1700000000;
  g_now.usec = 0;
  IaxSetClock(FakeClock);
  IaxSetNetworking(Discard, FeedMini);
  IaxSetOutputHook(Quiet);
  IaxSetErrorHook(Quiet);
  std::string path = std::string(P_tmpdir) + "/iax2_bench_debug.txt";
  IaxSetDebugPath(path.c_str());
  if (debug)
    IaxEnableDebug();
  else
    IaxDisableDebug();
  IaxInit(0);
  memset(&g_server, 0, sizeof(g_server));
  g_server.sin_family = AF_INET;
  g_server.sin_port = htons(4569);
  g_server.sin_addr.s_addr = inet_addr("127.0.0.1");
  IaxSession *s = IaxCreateSession();
  s->peeraddr = g_server;
  s->peercallno = 500;
  s->voiceformat = IAX_FORMAT_ULAW;
  memset(g_mini, 0xff, sizeof(g_mini));
  g_mini[0] = 500 >> 8;
  g_mini[1] = 500 & 0xff;
  return s;
}

// Like a real peer, a full voice frame goes out whenever the stamp's upper 16 bits change.
void PrepareFrame(IaxSession *s, uint32_t ts, uint32_t last) {
  if ((ts >> 16) != (last >> 16)) {
    unsigned char *f = g_full;
    f[0] = 0x80 | (500 >> 8);
    f[1] = 500 & 0xff;
    f[2] = (unsigned char)(s->callno >> 8);
    f[3] = (unsigned char)s->callno;
    f[4] = (unsigned char)(ts >> 24);
    f[5] = (unsigned char)(ts >> 16);
    f[6] = (unsigned char)(ts >> 8);
    f[7] = (unsigned char)ts;
    f[8] = s->iseqno;
    f[9] = s->oseqno;
    f[10] = IAX_FRAME_VOICE;
    f[11] = IAX_FORMAT_ULAW;
    memset(f + 12, 0xff, 160);
    g_next = g_full;
    g_next_len = sizeof(g_full);
  } else {
    g_mini[2] = (unsigned char)(ts >> 8);
    g_mini[3] = (unsigned char)ts;
    g_next = g_mini;
    g_next_len = sizeof(g_mini);
  }
}

void ReceiveMini(benchmark::State &state) {
  IaxSession *s = StartCall(state.range(0) != 0);
  uint32_t ts = 0;
  for (auto _ : state) {
    Step20ms();
    PrepareFrame(s, ts + 20, ts);
    ts += 20;
    benchmark::DoNotOptimize(IaxGetEvent(0));  // reads the datagram and queues its event
    IaxEvent *e = IaxGetEvent(0);              // delivers it
    if (!e) state.SkipWithError("no voice event");
    IaxFreeEvent(e);
    benchmark::DoNotOptimize(s);
  }
}

BENCHMARK(ReceiveMini)->Arg(1)->Arg(0)->ArgName("debug");

void SendVoice(benchmark::State &state) {
  IaxSession *s = StartCall(state.range(0) != 0);
  IaxSendPing(s);  // starts the send clock, as the call's NEW would
  unsigned char payload[160];
  memset(payload, 0xff, sizeof(payload));
  for (auto _ : state) {
    Step20ms();
    benchmark::DoNotOptimize(IaxSendVoice(s, IAX_FORMAT_ULAW, payload, 160, 160));
  }
}
BENCHMARK(SendVoice)->Arg(1)->Arg(0)->ArgName("debug");

void SyscallPair(benchmark::State &state) {
  plat_socket_startup();
  PlatSocket a = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  PlatSocket b = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  struct sockaddr_in addr;
  memset(&addr, 0, sizeof(addr));
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = inet_addr("127.0.0.1");
  bind(b, (struct sockaddr *)&addr, sizeof(addr));
  plat_socklen_t len = sizeof(addr);
  getsockname(b, (struct sockaddr *)&addr, &len);
  unsigned char out[164], in[2048];
  memset(out, 0xff, sizeof(out));
  for (auto _ : state) {
    sendto(a, (const char *)out, sizeof(out), 0, (struct sockaddr *)&addr, sizeof(addr));
    struct sockaddr_in from;
    plat_socklen_t fromlen = sizeof(from);
    benchmark::DoNotOptimize(
        recvfrom(b, (char *)in, sizeof(in), 0, (struct sockaddr *)&from, &fromlen));
  }
  plat_socket_close(a);
  plat_socket_close(b);
}
BENCHMARK(SyscallPair);

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ns;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double sys = reporter.ns["SyscallPair"];
  for (const char *debug : {"1", "0"}) {
    double rx = reporter.ns[std::string("ReceiveMini/debug:") + debug];
    double tx = reporter.ns[std::string("SendVoice/debug:") + debug];
    if (sys > 0 && rx > 0 && tx > 0)
      printf("debug log %s: stack work per received mini frame %.0f ns + per sent voice frame "
             "%.0f ns = %.0f ns; recvfrom+sendto %.0f ns; ratio %.2f\n",
             debug[0] == '1' ? "on " : "off", rx, tx, rx + tx, sys, (rx + tx) / sys);
  }
  benchmark::Shutdown();
  remove((std::string(P_tmpdir) + "/iax2_bench_debug.txt").c_str());
  return 0;
}
