// Engine figures against the IAX2 test server (run through with_server.py):
//   idle      CPU share of one core while registered with no call, over 10 s; beside it two
//             floors measured in the same window: a thread that only wakes every 5 ms, and
//             one that also makes one empty non-blocking socket read per wake, as each pass
//             of the engine must (it polls the stack, and each poll reads);
//   in call   CPU per second of a G.729A echo call against bcg729's own cost for the same
//             audio (the frames sent encoded, the frames received decoded, in a tight loop
//             on the measuring thread's own clock), measured in the same run;
//   skeleton  beside the call, a thread that only does what the design forces on any
//             engine: wake every 5 ms and code each 20-ms frame both ways with bcg729 when
//             it is due; engine_over_skeleton is then the engine's own overhead, and
//             skeleton_codec_ms_per_s the codec's cost when it runs once per 20 ms on cold
//             caches rather than in a loop; a second skeleton also makes one empty
//             socket read per wake, which the engine's pass must make (skeleton_read);
//   send      CPU inside sendto during the call; on loopback the kernel delivers into the
//             server's socket and wakes it within that call, which a real network would not;
//   preprocess the speech preprocessor's cost on the sent frames (denoise and AGC, as the
//             engine sets it), tight loop;
//   net       the engine without those two against either skeleton:
//             (engine - send - preprocess) / skeleton, and the same over skeleton_read;
//   latency   99th percentile from a 20-ms frame being complete in the capture ring to its
//             voice frame leaving the socket.
// Each is reported as a counter of a single-iteration benchmark; nothing is asserted.
// The fake capture hands out a tone from a table, as a driver copies from its ring: the
// microphone's cost is not the engine's.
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
#include <time.h>
#endif

#include <speex/speex_preprocess.h>

#include "audio_codec.h"
#include "audio_driver.h"
#include "bcg729_api.h"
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

// CPU time of the calling thread. Windows counts thread times in scheduler ticks, too coarse
// for a loop of a few tens of milliseconds; there a busy loop's wall time stands in for it.
double thread_cpu_seconds() {
#ifdef _WIN32
  FILETIME c, e, k, u;
  GetThreadTimes(GetCurrentThread(), &c, &e, &k, &u);
  auto f = [](FILETIME t) { return ((double)t.dwHighDateTime * 4294967296.0 + t.dwLowDateTime) / 1e7; };
  return f(k) + f(u);
#else
  struct timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
#endif
}

// CPU time of another thread of this process.
double thread_cpu_seconds(PlatThread *t) {
#ifdef _WIN32
  FILETIME c, e, k, u;
  GetThreadTimes(t->handle, &c, &e, &k, &u);
  auto f = [](FILETIME v) { return ((double)v.dwHighDateTime * 4294967296.0 + v.dwLowDateTime) / 1e7; };
  return f(k) + f(u);
#else
  clockid_t id;
  struct timespec v;
  if (pthread_getcpuclockid(t->thread, &id) != 0 || clock_gettime(id, &v) != 0) return 0;
  return v.tv_sec + v.tv_nsec / 1e9;
#endif
}

double busy_seconds() {
#ifdef _WIN32
  return plat_monotonic_us() / 1e6;
#else
  return thread_cpu_seconds();
#endif
}

// 1 kHz at 8000 samples a second repeats every 8 samples.
short g_tone[8];
void make_tone() {
  for (int i = 0; i < 8; i++) g_tone[i] = (short)(10000 * sin(2 * M_PI * i / 8.0));
}
void fill_tone(short *buf, int count, int64_t first) {
  for (int i = 0; i < count; i++) buf[i] = g_tone[(first + i) & 7];
}

// ---- paced tone capture that notes when each frame became complete ----

std::mutex g_mutex;
int64_t g_origin_us = 0;
int64_t g_taken = 0;
std::vector<int64_t> g_frame_ready_us;  // completion time of each 160-sample frame handed out
std::vector<int64_t> g_latency_us;
size_t g_sent_frames = 0;
size_t g_received_frames = 0;
double g_send_cpu = 0;  // CPU spent inside sendto; on loopback it includes the delivery to the server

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
  fill_tone(buf, *count, g_taken);
  g_taken += *count;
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
  double c0 = busy_seconds();
  int rc = (int)sendto(g_sock, (const char *)buf, len, flags, to, tolen);
  double spent = busy_seconds() - c0;
  std::lock_guard<std::mutex> l(g_mutex);
  g_send_cpu += spent;
  if (fullVoice || miniVoice) {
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
  const unsigned char *b = (const unsigned char *)buf;
  if ((rc >= 12 && (b[0] & 0x80) && b[10] == 2) || (rc >= 4 && !(b[0] & 0x80))) {
    std::lock_guard<std::mutex> g(g_mutex);
    g_received_frames++;
  }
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
  make_tone();
  plat_socket_startup();
  g_sock = socket(AF_INET, SOCK_DGRAM, 0);
  struct sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = 0;  // any free port: the server answers where the requests come from
  if (bind(g_sock, (struct sockaddr *)&a, sizeof a) != 0) return false;
  plat_socket_set_nonblocking(g_sock);
  voip_set_networking(bench_send, bench_recv);
  // The stack's frame trace would bury the figures and cost time of its own.
  IaxSetOutputHook([](const char *) {});
  voip_set_event_callback(on_event);
  if (voip_initialize(VOIP_AUDIO_SOUNDCARD, 1) != 0) return false;
  voip_set_formats(IAX_FORMAT_G729A, IAX_FORMAT_G729A);
  voip_start_processing_thread();
  voip_register("1001", "1234", (std::string("127.0.0.1:") + port).c_str());
  for (int i = 0; i < 500 && !g_registered; i++) voip_sleep_ms(10);
  g_engine_up = g_registered != 0;
  return g_engine_up;
}

// The least any engine of this design does: a time-critical thread that wakes every 5 ms
// and, each time a 20-ms frame is due, encodes one and decodes one with bcg729. Without the
// coding it is the floor of an idle pass; with `read` it also makes one empty non-blocking
// read of a socket of its own per wake, as each pass of the engine must (it polls the
// stack, and each poll reads).
struct Skeleton {
  bool code = true;
  bool read = false;
  std::atomic<int> stop{0};
  double cpu = 0;        // the thread's whole CPU time
  double codecCpu = 0;   // the part inside bcg729
  double wall = 0;
  int frames = 0;
  double Rate() const { return wall > 0 ? cpu / wall : 0; }
};

void skeleton_proc(void *arg) {
  Skeleton *k = (Skeleton *)arg;
  plat_timer_resolution_begin();
  bcg729EncoderChannelContextStruct *enc = initBcg729EncoderChannel(0);
  bcg729DecoderChannelContextStruct *dec = initBcg729DecoderChannel();
  PlatSocket sock = k->read ? socket(AF_INET, SOCK_DGRAM, 0) : PLAT_INVALID_SOCKET;
  if (sock != PLAT_INVALID_SOCKET) plat_socket_set_nonblocking(sock);
  int16_t pcm[160], out[160];
  uint8_t bits[20], length;
  double cpu0 = thread_cpu_seconds();
  int64_t t0 = plat_monotonic_us();
  while (!k->stop.load()) {
    plat_sleep_ms(5);
    if (sock != PLAT_INVALID_SOCKET) benchmark::DoNotOptimize(recv(sock, (char *)bits, 20, 0));
    int64_t due = (plat_monotonic_us() - t0) / 20000;
    while (k->code && k->frames < due) {
      fill_tone(pcm, 160, (int64_t)k->frames * 160);
      double c0 = busy_seconds();
      bcg729Encoder(enc, pcm, bits, &length);
      bcg729Encoder(enc, pcm + 80, bits + 10, &length);
      bcg729Decoder(dec, bits, 10, 0, 0, 0, out);
      bcg729Decoder(dec, bits + 10, 10, 0, 0, 0, out + 80);
      k->codecCpu += busy_seconds() - c0;
      benchmark::DoNotOptimize(out);
      k->frames++;
    }
  }
  k->cpu = thread_cpu_seconds() - cpu0;
  k->wall = (plat_monotonic_us() - t0) / 1e6;
  if (sock != PLAT_INVALID_SOCKET) plat_socket_close(sock);
  closeBcg729EncoderChannel(enc);
  closeBcg729DecoderChannel(dec);
  plat_timer_resolution_end();
}

// Skeleton threads running beside the engine; their CPU over the measured window is taken
// off the process's.
struct SkeletonRun {
  std::vector<Skeleton *> skeletons;
  std::vector<PlatThread> threads;
  std::vector<double> cpu0;
  bool up = true;
  explicit SkeletonRun(std::vector<Skeleton *> list) : skeletons(list), threads(list.size()) {
    for (size_t i = 0; i < list.size(); i++)
      up = plat_thread_start(&threads[i], skeleton_proc, list[i], 1) == 0 && up;
    for (PlatThread &t : threads) cpu0.push_back(up ? thread_cpu_seconds(&t) : 0);
  }
  double WindowCpu() {
    double sum = 0;
    for (size_t i = 0; up && i < threads.size(); i++) sum += thread_cpu_seconds(&threads[i]) - cpu0[i];
    return sum;
  }
  void Stop() {
    for (Skeleton *k : skeletons) k->stop = 1;
    for (PlatThread &t : threads)
      if (up) plat_thread_join(&t, 2000);
  }
};

void BM_IdleRegistered(benchmark::State &state) {
  if (!start_engine()) {
    state.SkipWithError("no test server");
    return;
  }
  for (auto _ : state) {
    Skeleton wake, wakeRead;
    wakeRead.read = true;
    SkeletonRun floors({&wake, &wakeRead});
    double cpu0 = process_cpu_seconds();
    int64_t t0 = plat_monotonic_us();
    voip_sleep_ms(10000);
    double wall = (plat_monotonic_us() - t0) / 1e6;
    double processCpu = process_cpu_seconds() - cpu0 - floors.WindowCpu();
    floors.Stop();
    state.counters["core_share_pct"] = 100.0 * processCpu / wall;
    if (floors.up) {
      state.counters["floor_wake_share_pct"] = 100.0 * wake.Rate();
      state.counters["floor_wake_read_share_pct"] = 100.0 * wakeRead.Rate();
    }
  }
}
BENCHMARK(BM_IdleRegistered)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// bcg729 alone, nothing in between: encodes `sent` 20-ms frames and decodes `received` ones
// (two 10-byte frames each) in a tight loop; seconds of the calling thread.
double codec_cpu_seconds(int sent, int received) {
  bcg729EncoderChannelContextStruct *enc = initBcg729EncoderChannel(0);
  bcg729DecoderChannelContextStruct *dec = initBcg729DecoderChannel();
  int16_t pcm[160], out[160];
  uint8_t length;
  std::vector<uint8_t> stream((size_t)sent * 20 + 20, 0);
  double cpu0 = busy_seconds();
  for (int f = 0; f < sent; f++) {
    fill_tone(pcm, 160, (int64_t)f * 160);
    bcg729Encoder(enc, pcm, &stream[(size_t)f * 20], &length);
    bcg729Encoder(enc, pcm + 80, &stream[(size_t)f * 20 + 10], &length);
  }
  for (int f = 0; f < received; f++) {
    const uint8_t *b = &stream[(size_t)(sent ? f % sent : 0) * 20];
    bcg729Decoder(dec, b, 10, 0, 0, 0, out);
    bcg729Decoder(dec, b + 10, 10, 0, 0, 0, out + 80);
    benchmark::DoNotOptimize(out);
  }
  double cpu = busy_seconds() - cpu0;
  closeBcg729EncoderChannel(enc);
  closeBcg729DecoderChannel(dec);
  return cpu;
}

// The speech preprocessor as the engine sets it by default (denoise and AGC), on `frames`
// 160-sample frames in a tight loop; seconds of the calling thread.
double preprocess_cpu_seconds(int frames) {
  SpeexPreprocessState *st = speex_preprocess_state_init(160, 8000);
  spx_int32_t on = 1;
  speex_preprocess_ctl(st, SPEEX_PREPROCESS_SET_AGC, &on);
  speex_preprocess_ctl(st, SPEEX_PREPROCESS_SET_DENOISE, &on);
  int16_t pcm[160];
  double cpu0 = busy_seconds();
  for (int f = 0; f < frames; f++) {
    fill_tone(pcm, 160, (int64_t)f * 160);
    speex_preprocess_run(st, pcm);
    benchmark::DoNotOptimize(pcm);
  }
  double cpu = busy_seconds() - cpu0;
  speex_preprocess_state_destroy(st);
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
    size_t sent0, received0;
    {
      std::lock_guard<std::mutex> l(g_mutex);
      sent0 = g_sent_frames;
      received0 = g_received_frames;
      g_latency_us.clear();
      g_send_cpu = 0;
    }
    Skeleton skeleton, skeletonRead;
    skeletonRead.read = true;
    SkeletonRun skeletons({&skeleton, &skeletonRead});
    double cpu0 = process_cpu_seconds();
    int64_t t0 = plat_monotonic_us();
    voip_sleep_ms(10000);
    double wall = (plat_monotonic_us() - t0) / 1e6;
    double skeletonWindow = skeletons.WindowCpu();
    double processCpu = process_cpu_seconds() - cpu0;
    size_t sent, received;
    std::vector<int64_t> lat;
    double sendCpu;
    {
      std::lock_guard<std::mutex> l(g_mutex);
      sendCpu = g_send_cpu;
      sent = g_sent_frames - sent0;
      received = g_received_frames - received0;
      lat = g_latency_us;
    }
    skeletons.Stop();
    voip_hangup_selected_call();
    double engineCpu = processCpu - skeletonWindow;
    double codecCpu = codec_cpu_seconds((int)sent, (int)received);
    double preprocessCpu = preprocess_cpu_seconds((int)sent);
    state.counters["engine_cpu_ms_per_s"] = 1000.0 * engineCpu / wall;
    state.counters["codec_cpu_ms_per_s"] = 1000.0 * codecCpu / wall;
    state.counters["engine_over_codec"] = codecCpu > 0 ? engineCpu / codecCpu : 0;
    state.counters["send_cpu_ms_per_s"] = 1000.0 * sendCpu / wall;
    state.counters["preprocess_cpu_ms_per_s"] = 1000.0 * preprocessCpu / wall;
    if (skeletons.up && skeleton.Rate() > 0 && skeletonRead.Rate() > 0) {
      double net = (engineCpu - sendCpu - preprocessCpu) / wall;
      state.counters["skeleton_cpu_ms_per_s"] = 1000.0 * skeleton.Rate();
      state.counters["skeleton_codec_ms_per_s"] = 1000.0 * skeleton.codecCpu / skeleton.wall;
      state.counters["skeleton_read_cpu_ms_per_s"] = 1000.0 * skeletonRead.Rate();
      state.counters["engine_over_skeleton"] = (engineCpu / wall) / skeleton.Rate();
      state.counters["engine_net_over_skeleton"] = net / skeleton.Rate();
      state.counters["engine_net_over_skeleton_read"] = net / skeletonRead.Rate();
    }
    state.counters["frames_sent"] = (double)sent;
    state.counters["frames_received"] = (double)received;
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
