// The engine with the real stack and codecs against the IAX2 test server (started around
// this program by with_server.py). The sound card is replaced by a paced tone source and a
// recorder, so the test needs no sound device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio_driver.h"
#include "iax2_server_control.h"
#include "platform.h"
#include "voip.h"

using ::testing::HasSubstr;

namespace {

// ---- a paced 1 kHz microphone and a recording speaker ----

// The microphone starts once the far end has answered, as a caller starts talking then: the
// far end drops what comes before its answer, and a speex decoder that joins a steady tone
// after its first frame never settles on it.
std::mutex g_audio_mutex;
int64_t g_capture_origin_us = 0;
int64_t g_captured = 0;
std::vector<int16_t> g_played;

int td_start(AudioDriver *) { return 0; }
int td_stop(AudioDriver *) { return 0; }
int td_output(AudioDriver *, short *samples, int count) {
  std::lock_guard<std::mutex> lock(g_audio_mutex);
  g_played.insert(g_played.end(), samples, samples + count);
  return 0;
}
int td_input(AudioDriver *, short *buf, int *count) {
  std::lock_guard<std::mutex> lock(g_audio_mutex);
  int64_t due = (plat_monotonic_us() - g_capture_origin_us) * 8 / 1000;
  if (!g_capture_origin_us || due - g_captured < *count) {
    *count = 0;
    return 0;
  }
  for (int i = 0; i < *count; i++, g_captured++)
    buf[i] = (short)(10000 * sin(2 * M_PI * 1000.0 * (double)g_captured / 8000.0));
  return 0;
}
int td_init(AudioDriver *d) {
  d->start = td_start;
  d->stop = td_stop;
  d->output = td_output;
  d->input = td_input;
  return 0;
}

// ---- events ----

std::mutex g_event_mutex;
std::vector<VoipEvent> g_events;
// An answer comes on the engine's thread, so the microphone starts in the pass that took it in.
int on_event(VoipEvent e) {
  if (e.type == VOIP_EVENT_STATE && (e.ev.state.state & VOIP_CALL_COMPLETE)) {
    std::lock_guard<std::mutex> lock(g_audio_mutex);
    if (!g_capture_origin_us) g_capture_origin_us = plat_monotonic_us();
  }
  std::lock_guard<std::mutex> lock(g_event_mutex);
  g_events.push_back(e);
  return 1;
}
bool saw_text(int type, const char *text = nullptr) {
  std::lock_guard<std::mutex> lock(g_event_mutex);
  for (const VoipEvent &e : g_events)
    if (e.type == VOIP_EVENT_TEXT && e.ev.text.type == type &&
        (!text || strcmp(text, e.ev.text.message) == 0))
      return true;
  return false;
}
template <typename F> bool wait_for(int ms, F done) {
  for (int t = 0; t < ms; t += 10) {
    if (done()) return true;
    voip_sleep_ms(10);
  }
  return done();
}

// ---- the server ----

std::string server_address() { return "127.0.0.1:" + std::to_string(iax2_server::EnvInt("QUILLORA_IAX2_PORT")); }


// Lines the server logged since the current test began.
size_t g_log_start = 0;
std::vector<std::string> server_log_lines(const std::string &needle, bool all = false) {
  std::vector<std::string> out;
  const char *path = getenv("QUILLORA_IAX2_LOG");
  if (!path) return out;
  std::ifstream f(path);
  std::string line;
  for (size_t n = 0; std::getline(f, line); n++)
    if ((all || n >= g_log_start) && line.find(needle) != std::string::npos) out.push_back(line);
  return out;
}

// Share of the signal's power at 1 kHz against the rest, in dB (Goertzel).
double tone_to_rest_db(const std::vector<int16_t> &x) {
  double w = 2 * M_PI * 1000.0 / 8000.0, coeff = 2 * cos(w), s1 = 0, s2 = 0, total = 0;
  // A Hann window keeps the edges of the stretch from smearing the tone over other bins.
  double n = (double)x.size(), windowPower = 0, windowSum = 0;
  for (size_t i = 0; i < x.size(); i++) {
    double h = 0.5 - 0.5 * cos(2 * M_PI * (double)i / (n - 1));
    double v = x[i] * h;
    double s0 = v + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
    total += v * v;
    windowPower += h * h;
    windowSum += h;
  }
  // |X|^2 = (A * sum h / 2)^2 for a tone of amplitude A, whose windowed energy is A^2/2 * sum h^2.
  double tone = 2 * (s1 * s1 + s2 * s2 - coeff * s1 * s2) * windowPower / (windowSum * windowSum);
  double rest = total - tone;
  if (rest < 1) rest = 1;
  return 10 * log10(tone / rest);
}

// ---- a stranger flooding the dialer with calls ----

// Sends IAX NEWs from a socket of its own to the dialer's port, paced at a rate far above the
// one datagram a pass (200 a second) that used to be read, and counts the REJECTs that come
// back: each one is a NEW the dialer read and refused.
class NewFlood {
 public:
  explicit NewFlood(int perSecond) {
    sock_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    plat_socket_set_nonblocking(sock_);
    struct sockaddr_in local;
    plat_socklen_t len = sizeof local;
    getsockname(IaxGetSocket(), (struct sockaddr *)&local, &len);
    memset(&to_, 0, sizeof to_);
    to_.sin_family = AF_INET;
    to_.sin_port = local.sin_port;
    to_.sin_addr.s_addr = inet_addr("127.0.0.1");
    thread_ = std::thread([this, perSecond] { run(perSecond); });
  }
  ~NewFlood() { stop(); }
  void stop() {
    quit_ = true;
    if (thread_.joinable()) thread_.join();
    if (sock_ != PLAT_INVALID_SOCKET) plat_socket_close(sock_);
    sock_ = PLAT_INVALID_SOCKET;
  }
  long sent() const { return sent_; }
  long refused() const { return refused_; }

 private:
  void run(int perSecond) {
    int64_t origin = plat_monotonic_us();
    unsigned char reply[1500];
    while (!quit_) {
      int64_t due = (plat_monotonic_us() - origin) * perSecond / 1000000;
      // Never more than kUnanswered NEWs waiting: the engine's socket always holds NEWs ahead
      // of the voice, but no more than it can keep. An open flood outran a loaded engine, and
      // the full socket buffer dropped the echoed voice with the NEWs.
      for (; sent_ < due && sent_ - refused_ < kUnanswered; sent_++) {
        int callno = 1 + (int)(sent_ % 32000);
        // Full frame from callno to call 0: IAX NEW with VERSION 2.
        unsigned char d[] = {(unsigned char)(0x80 | (callno >> 8)), (unsigned char)callno, 0, 0,
                             0, 0, 0, 5, 0, 0, IAX_FRAME_IAX, IAX_CMD_NEW, IAX_IE_VERSION, 2, 0, 2};
        sendto(sock_, (const char *)d, (int)sizeof d, 0, (const struct sockaddr *)&to_,
               (int)sizeof to_);
      }
      int n;
      while ((n = (int)recv(sock_, (char *)reply, (int)sizeof reply, 0)) >= 12)
        if (reply[10] == IAX_FRAME_IAX && reply[11] == IAX_CMD_REJECT) refused_++;
      plat_sleep_ms(1);
    }
  }
  static constexpr long kUnanswered = 64;
  PlatSocket sock_ = PLAT_INVALID_SOCKET;
  struct sockaddr_in to_;
  std::atomic<bool> quit_{false};
  std::atomic<long> sent_{0}, refused_{0};
  std::thread thread_;
};

// ---- the engine, once for the whole program ----

class EngineE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(0, iax2_server::EnvInt("QUILLORA_IAX2_PORT")) << "run through tools/iax2_server/with_server.py";
    voip_set_event_callback(on_event);
    ASSERT_EQ(0, voip_initialize(VOIP_AUDIO_SOUNDCARD, 1));
    // The noise suppressor takes a steady tone for noise and wears it down; the tone is
    // here to measure the path, so only the gain control stays on.
    voip_set_filters(voip_get_filters() & ~VOIP_FILTER_DENOISE);
    ASSERT_EQ(0, voip_start_processing_thread());
    voip_register("1001", "1234", server_address().c_str());
    ASSERT_TRUE(wait_for(10000, [] { return saw_text(VOIP_TEXT_REG_ACCEPTED); }));
  }
  static void TearDownTestSuite() {
    voip_hangup_selected_call();
    voip_stop_processing_thread();
    voip_clear_registrations();
  }
  void SetUp() override {
    ASSERT_TRUE(wait_for(5000, [] { return voip_call_state(0) == 0; }));
    std::lock_guard<std::mutex> a(g_audio_mutex);
    std::lock_guard<std::mutex> e(g_event_mutex);
    g_events.clear();
    g_played.clear();
    g_capture_origin_us = 0;
    g_captured = 0;
    g_log_start = server_log_lines("", true).size();
  }
  void TearDown() override {
    if (voip_call_state(0) != 0) voip_hangup_selected_call();
  }
  static std::vector<int16_t> played() {
    std::lock_guard<std::mutex> lock(g_audio_mutex);
    return g_played;
  }
  // A call to the echo extension that lasts until the given seconds of audio came back.
  static void call_echo(int format, int seconds) {
    voip_set_formats(format, format);
    voip_place_call(("1001:1234@" + server_address() + "/600").c_str());
    ASSERT_TRUE(wait_for(10000, [] { return (voip_call_state(0) & VOIP_CALL_COMPLETE) != 0; }))
        << "state " << voip_call_state(0);
    const size_t samples = (size_t)seconds * 8000;
    EXPECT_TRUE(wait_for(seconds * 10000, [&] { return played().size() >= samples; }))
        << played().size() << " samples came back";
    voip_hangup_selected_call();
    EXPECT_TRUE(saw_text(VOIP_TEXT_LOCAL_HANGUP));
  }
};

struct CodecCase {
  const char *name;
  int format;
  const char *serverName;
  int frameBytes;  // 0: variable
};

class EchoCall : public EngineE2E, public ::testing::WithParamInterface<CodecCase> {};

TEST_P(EchoCall, ToneComesBack) {
  const CodecCase &c = GetParam();
  call_echo(c.format, 3);
  std::vector<int16_t> out = played();
  ASSERT_GT(out.size(), 8000u) << "less than a second came back";
  // Skip the start, where the codec and the preprocessor settle.
  std::vector<int16_t> tail(out.begin() + (long)out.size() / 3, out.end());
  EXPECT_GE(tone_to_rest_db(tail), 20.0);
  std::vector<std::string> voice = server_log_lines(std::string("type=VOICE sub=") + c.serverName);
  ASSERT_FALSE(voice.empty());
  if (c.frameBytes) {
    size_t right = 0;
    for (const std::string &l : voice)
      if (l.find(" len=" + std::to_string(c.frameBytes) + " ") != std::string::npos) right++;
    EXPECT_EQ(voice.size(), right);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, EchoCall,
    ::testing::Values(CodecCase{"ulaw", IAX_FORMAT_ULAW, "ULAW", 160},
                      CodecCase{"alaw", IAX_FORMAT_ALAW, "ALAW", 160},
                      CodecCase{"gsm", IAX_FORMAT_GSM, "GSM", 33},
                      CodecCase{"speex", IAX_FORMAT_SPEEX, "SPEEX", 0},
                      CodecCase{"g729", IAX_FORMAT_G729A, "G729A", 20}),
    [](const ::testing::TestParamInfo<CodecCase> &i) { return std::string(i.param.name); });

TEST_F(EngineE2E, IncomingCallIsAnswered) {
  voip_set_formats(IAX_FORMAT_ULAW, IAX_FORMAT_ULAW);
  std::string reply = iax2_server::Control("call 1001 5551234 tone");
  ASSERT_EQ(0u, reply.find("OK ")) << reply;
  std::string id = reply.substr(3);
  ASSERT_TRUE(wait_for(5000, [] {
    return voip_call_state(0) == (VOIP_CALL_ACTIVE | VOIP_CALL_RINGING);
  }));
  voip_answer_call(0);
  voip_select_call(0);
  EXPECT_TRUE(wait_for(5000, [&] {
    return iax2_server::Control("status " + id).find("ANSWER") != std::string::npos;
  }));
  EXPECT_TRUE(wait_for(10000, [] { return played().size() > 4000u; }));
  voip_hangup_selected_call();
}

TEST_F(EngineE2E, IncomingCallIsRejected) {
  voip_set_formats(IAX_FORMAT_ULAW, IAX_FORMAT_ULAW);
  std::string reply = iax2_server::Control("call 1001 5551234 silent");
  ASSERT_EQ(0u, reply.find("OK ")) << reply;
  std::string id = reply.substr(3);
  ASSERT_TRUE(wait_for(5000, [] { return (voip_call_state(0) & VOIP_CALL_RINGING) != 0; }));
  voip_reject_selected_call();
  EXPECT_TRUE(wait_for(5000, [&] {
    std::string st = iax2_server::Control("status " + id);
    return st.find("REJECT") != std::string::npos;
  }));
  std::string st = iax2_server::Control("status " + id);
  EXPECT_EQ(std::string::npos, st.find("ANSWER")) << st;
  EXPECT_EQ(0, voip_call_state(0));
}

TEST_F(EngineE2E, DtmfReachesTheServer) {
  voip_set_formats(IAX_FORMAT_ULAW, IAX_FORMAT_ULAW);
  voip_place_call(("1001:1234@" + server_address() + "/600").c_str());
  ASSERT_TRUE(wait_for(10000, [] { return (voip_call_state(0) & VOIP_CALL_COMPLETE) != 0; }));
  voip_send_dtmf('4');
  voip_send_dtmf('2');
  std::vector<std::string> dtmf;
  auto received = [&] {
    dtmf.clear();
    for (const std::string &l : server_log_lines("type=DTMF"))
      if (l.compare(0, 3, "RX ") == 0 && l.find("retx=0") != std::string::npos) dtmf.push_back(l);
    return dtmf.size() >= 2;
  };
  EXPECT_TRUE(wait_for(5000, received));
  voip_hangup_selected_call();
  ASSERT_EQ(2u, dtmf.size()) << testing::PrintToString(server_log_lines("DTMF"));
  EXPECT_THAT(dtmf[0], HasSubstr("sub=4"));
  EXPECT_THAT(dtmf[1], HasSubstr("sub=2"));
}

// The screen refuses a stranger's NEW without an event; a flood of them must not keep the
// echoed voice waiting in the socket behind them.
TEST_F(EngineE2E, EchoedVoiceGetsThroughAFloodOfRefusedCalls) {
  NewFlood flood(2000);
  call_echo(IAX_FORMAT_ULAW, 3);
  flood.stop();
  EXPECT_GT(flood.refused(), 0) << flood.sent() << " NEWs sent";
  size_t echoed = 0;
  for (const std::string &l : server_log_lines("type=VOICE"))
    if (l.compare(0, 3, "TX ") == 0) echoed++;
  // Each echoed frame carries 20 ms; most of them must have been read and played.
  size_t samples = played().size();
  EXPECT_GE(samples, echoed * 160 / 2) << echoed << " frames echoed, " << samples
                                       << " samples played; " << flood.refused() << " of "
                                       << flood.sent() << " NEWs refused";
}

TEST_F(EngineE2E, CallSurvivesTenPercentLoss) {
  ASSERT_EQ(0u, iax2_server::Control("faults both 0.1 0 0").find("OK"));
  call_echo(IAX_FORMAT_ULAW, 4);
  iax2_server::Control("faults both 0 0 0");
  std::vector<int16_t> out = played();
  ASSERT_GT(out.size(), 8000u);
  std::vector<int16_t> tail(out.begin() + (long)out.size() / 3, out.end());
  EXPECT_GE(tone_to_rest_db(tail), 20.0);
  EXPECT_TRUE(wait_for(5000, [] { return voip_call_state(0) == 0; }));
}

}  // namespace

int padrv_initialize(AudioDriver *d) { return td_init(d); }
int filedrv_initialize(AudioDriver *d) { return td_init(d); }
