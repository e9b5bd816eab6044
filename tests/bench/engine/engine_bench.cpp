// Engine figures against the IAX2 test server (run through with_server.py):
//   idle      CPU share of one core while registered with no call, over 10 s;
//   in call   CPU per second of a G.729A echo call against bcg729's own cost for the same
//             audio, measured in the same run;
//   latency   99th percentile from a 20-ms frame being complete in the capture ring to its
//             voice frame leaving the socket.
// Each is reported as a counter of a single-iteration benchmark; nothing is asserted.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include "audio_codec.h"
#include "audio_driver.h"
#include "platform.h"
#include "voip.h"

namespace {

double process_cpu_seconds() {
#ifdef _WIN32
  FILETIME c, e, k, u;
  GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
  auto f = [](FILETIME t) { return ((double)t.dwHighDateTime * 4294967296.0 + t.dwLowDateTime) / 1e7; };
  return f(k) + f(u);
#else
  struct rusage r;
  getrusage(RUSAGE_SELF, &r);
  return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
#endif
}

// ---- paced tone capture that notes when each frame became complete ----

std::mutex g_mutex;
int64_t g_origin_us = 0;
int64_t g_taken = 0;
std::vector<int64_t> g_frame_ready_us;  // completion time of each 160-sample frame handed out
std::vector<int64_t> g_latency_us;
size_t g_sent_frames = 0;

int bd_start(AudioDriver *) {
  std::lock_guard<std::mutex> l(g_mutex);
  if (!g_origin_us) g_origin_us = plat_monotonic_us();
  return 0;
}
int bd_stop(AudioDriver *) { return 0; }
int bd_output(AudioDriver *, short *, int) { return 0; }
int bd_input(AudioDriver *, short *buf, int *count) {
  std::lock_guard<std::mutex> l(g_mutex);
  int64_t now = plat_monotonic_us();
  int64_t due = g_origin_us ? (now - g_origin_us) * 8 / 1000 : 0;
  if (due - g_taken < *count) {
    *count = 0;
    return 0;
  }
  for (int i = 0; i < *count; i++, g_taken++)
    buf[i] = (short)(10000 * sin(2 * M_PI * 1000.0 * (double)g_taken / 8000.0));
  g_frame_ready_us.push_back(g_origin_us + g_taken * 1000 / 8);
  return 0;
}
int bd_init(AudioDriver *d) {
  d->start = bd_start;
  d->stop = bd_stop;
  d->output = bd_output;
  d->input = bd_input;
  return 0;
}

// ---- our own socket under the stack, so that departures can be timed ----

PlatSocket g_sock = PLAT_INVALID_SOCKET;
int bench_send(PlatSocket, const void *buf, int len, int flags, const struct sockaddr *to, int tolen) {
  const unsigned char *b = (const unsigned char *)buf;
  bool fullVoice = len >= 12 && (b[0] & 0x80) && b[10] == 2;
  bool miniVoice = len >= 4 && !(b[0] & 0x80);
  int rc = (int)sendto(g_sock, (const char *)buf, len, flags, to, tolen);
  if (fullVoice || miniVoice) {
    std::lock_guard<std::mutex> l(g_mutex);
    if (g_sent_frames < g_frame_ready_us.size())
      g_latency_us.push_back(plat_monotonic_us() - g_frame_ready_us[g_sent_frames]);
    g_sent_frames++;
  }
  return rc;
}
int bench_recv(PlatSocket, void *buf, int len, int flags, struct sockaddr *from, int *fromlen) {
  plat_socklen_t l = (plat_socklen_t)*fromlen;
  int rc = (int)recvfrom(g_sock, (char *)buf, len, flags, from, &l);
  *fromlen = (int)l;
  return rc;
}

std::atomic<int> g_registered{0};
int on_event(VoipEvent e) {
  if (e.type == VOIP_EVENT_TEXT && e.ev.text.type == VOIP_TEXT_REG_ACCEPTED) g_registered = 1;
  return 1;
}

std::string control(const std::string &command) {
  const char *p = getenv("QUILLORA_IAX2_CONTROL");
  PlatSocket s = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)(p ? atoi(p) : 0));
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  std::string reply;
  if (connect(s, (struct sockaddr *)&a, sizeof a) == 0) {
    std::string line = command + "\n";
    send(s, line.c_str(), (int)line.size(), 0);
    char c;
    while (recv(s, &c, 1, 0) == 1 && c != '\n') reply += c;
  }
  plat_socket_close(s);
  return reply;
}

bool g_engine_up = false;
bool start_engine() {
  if (g_engine_up) return true;
  const char *port = getenv("QUILLORA_IAX2_PORT");
  if (!port) return false;
  plat_socket_startup();
  g_sock = socket(AF_INET, SOCK_DGRAM, 0);
  struct sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(IAX_DEFAULT_PORT);
  if (bind(g_sock, (struct sockaddr *)&a, sizeof a) != 0) return false;
  plat_socket_set_nonblocking(g_sock);
  voip_set_networking(bench_send, bench_recv);
  voip_set_event_callback(on_event);
  if (voip_initialize(VOIP_AUDIO_SOUNDCARD, 1) != 0) return false;
  voip_set_formats(IAX_FORMAT_G729A, IAX_FORMAT_G729A);
  voip_start_processing_thread();
  voip_register("1001", "1234", (std::string("127.0.0.1:") + port).c_str());
  for (int i = 0; i < 500 && !g_registered; i++) voip_sleep_ms(10);
  g_engine_up = g_registered != 0;
  return g_engine_up;
}

void BM_IdleRegistered(benchmark::State &state) {
  if (!start_engine()) {
    state.SkipWithError("no test server");
    return;
  }
  for (auto _ : state) {
    double cpu0 = process_cpu_seconds();
    int64_t t0 = plat_monotonic_us();
    voip_sleep_ms(10000);
    double wall = (plat_monotonic_us() - t0) / 1e6;
    state.counters["core_share_pct"] = 100.0 * (process_cpu_seconds() - cpu0) / wall;
  }
}
BENCHMARK(BM_IdleRegistered)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// bcg729 encoding and decoding the same number of 20-ms frames, alone.
double codec_cpu_seconds(int frames) {
  AudioCodec *enc = codec_g729a_create(), *dec = codec_g729a_create();
  int16_t pcm[160], out[160];
  uint8_t bits[20];
  double cpu0 = process_cpu_seconds();
  for (int f = 0; f < frames; f++) {
    for (int i = 0; i < 160; i++)
      pcm[i] = (short)(10000 * sin(2 * M_PI * 1000.0 * (f * 160 + i) / 8000.0));
    int32_t left = 160, room = 20;
    enc->encode(enc, &left, pcm, &room, bits);
    int32_t bytes = 20, samples = 160;
    dec->decode(dec, &bytes, bits, &samples, out);
    benchmark::DoNotOptimize(out);
  }
  double cpu = process_cpu_seconds() - cpu0;
  enc->destroy(enc);
  dec->destroy(dec);
  return cpu;
}

void BM_G729EchoCall(benchmark::State &state) {
  if (!start_engine()) {
    state.SkipWithError("no test server");
    return;
  }
  for (auto _ : state) {
    std::string reply = control("call 1001 5551234 echo");
    for (int i = 0; i < 300 && voip_call_state(0) == 0; i++) voip_sleep_ms(10);
    if (!(voip_call_state(0) & VOIP_CALL_RINGING)) {
      state.SkipWithError(("no incoming call: " + reply).c_str());
      return;
    }
    voip_select_call(0);  // answers
    voip_sleep_ms(1000);  // settle
    size_t frames0;
    {
      std::lock_guard<std::mutex> l(g_mutex);
      frames0 = g_sent_frames;
      g_latency_us.clear();
    }
    double cpu0 = process_cpu_seconds();
    int64_t t0 = plat_monotonic_us();
    voip_sleep_ms(10000);
    double wall = (plat_monotonic_us() - t0) / 1e6;
    double engineCpu = process_cpu_seconds() - cpu0;
    size_t frames;
    std::vector<int64_t> lat;
    {
      std::lock_guard<std::mutex> l(g_mutex);
      frames = g_sent_frames - frames0;
      lat = g_latency_us;
    }
    voip_hangup_selected_call();
    double codecCpu = codec_cpu_seconds((int)frames);
    state.counters["engine_cpu_ms_per_s"] = 1000.0 * engineCpu / wall;
    state.counters["codec_cpu_ms_per_s"] = 1000.0 * codecCpu / wall;
    state.counters["engine_over_codec"] = codecCpu > 0 ? engineCpu / codecCpu : 0;
    state.counters["frames_sent"] = (double)frames;
    if (!lat.empty()) {
      std::sort(lat.begin(), lat.end());
      state.counters["latency_p99_ms"] = lat[lat.size() * 99 / 100] / 1000.0;
      state.counters["latency_p50_ms"] = lat[lat.size() / 2] / 1000.0;
    }
  }
}
BENCHMARK(BM_G729EchoCall)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int padrv_initialize(AudioDriver *d) { return bd_init(d); }
int filedrv_initialize(AudioDriver *d) { return bd_init(d); }
