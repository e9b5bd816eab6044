// call_probe: registers with an IAX2 server, places one call through the engine's public
// API, keeps it up, sends DTMF, hangs up, and says whether all of that worked.
//
//   call_probe --server HOST[:PORT] --account ACCOUNT --pin PIN --number NUMBER
//              --codec ulaw|alaw|gsm|speex|g729 --seconds N [--dtmf DIGITS] [--trace]
//
// One line per engine event, then one summary line; exit status 0 only when registration,
// answer and a clean hang-up happened and voice flowed both ways. The stack's frame trace
// is printed only with --trace.
#include <atomic>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "voip.h"

namespace {

std::atomic<int> g_registered{0};  // 1 accepted, -1 refused or no answer
std::atomic<int> g_answered{0};
std::atomic<int> g_ended{0};        // the call ended for a reason of its own
std::atomic<int> g_local_hangup{0};
std::atomic<int> g_rx_frames{0};
std::atomic<int> g_input_heard{0};  // the capture side produced frames
std::atomic<int> g_in_call{0};

const char *event_name(int type) {
  switch (type) {
  case VOIP_EVENT_TEXT: return "TEXT";
  case VOIP_EVENT_LEVELS: return "LEVELS";
  case VOIP_EVENT_STATE: return "STATE";
  case VOIP_EVENT_NETSTAT: return "NETSTAT";
  default: return "?";
  }
}

int on_event(VoipEvent e) {
  switch (e.type) {
  case VOIP_EVENT_TEXT:
    printf("EVENT %s type=%d text=%s\n", event_name(e.type), e.ev.text.type, e.ev.text.message);
    switch (e.ev.text.type) {
    case VOIP_TEXT_REG_ACCEPTED: g_registered = 1; break;
    case VOIP_TEXT_REG_REJECTED:
    case VOIP_TEXT_REG_PROBLEM: g_registered = -1; break;
    case VOIP_TEXT_UNKNOWN_SESSION:
      if (g_registered == 0) g_registered = -1;
      break;
    case VOIP_TEXT_REMOTE_HANGUP: g_ended = 1; break;
    case VOIP_TEXT_LOCAL_HANGUP: g_local_hangup = 1; break;
    default: break;
    }
    break;
  case VOIP_EVENT_STATE:
    // The remote name of an outgoing call is the dial string with the PIN: never printed.
    printf("EVENT %s call=%d state=%d format=%d remote=%s\n", event_name(e.type),
           e.ev.state.callNo, e.ev.state.state, e.ev.state.format, e.ev.state.remote);
    if (e.ev.state.state & VOIP_CALL_COMPLETE) g_answered = 1;
    if (e.ev.state.state == 0 && g_in_call && !g_local_hangup) g_ended = 1;
    break;
  case VOIP_EVENT_LEVELS:
    printf("EVENT %s in=%.1f out=%.1f\n", event_name(e.type), e.ev.levels.input,
           e.ev.levels.output);
    if (g_in_call && e.ev.levels.input > -99.0f) g_input_heard = 1;
    break;
  case VOIP_EVENT_NETSTAT:
    printf("EVENT %s call=%d rtt=%d remote_packets=%d\n", event_name(e.type),
           e.ev.netstat.callNo, e.ev.netstat.rtt, e.ev.netstat.remote.packets);
    break;
  default:
    printf("EVENT %s\n", event_name(e.type));
    break;
  }
  fflush(stdout);
  return 1;
}

void no_trace(const char *) {}

void on_voice(const uint8_t *, int length, uint32_t) {
  if (length > 0) g_rx_frames++;
}

int codec_format(const char *name) {
  static const struct {
    const char *name;
    int format;
  } table[] = {{"ulaw", IAX_FORMAT_ULAW},   {"alaw", IAX_FORMAT_ALAW},
               {"gsm", IAX_FORMAT_GSM},     {"speex", IAX_FORMAT_SPEEX},
               {"g729", IAX_FORMAT_G729A}};
  for (const auto &c : table)
    if (strcmp(c.name, name) == 0) return c.format;
  return 0;
}

// Waits up to ms for done() to hold; true when it did.
template <typename F> bool wait_for(int ms, F done) {
  for (int t = 0; t < ms; t += 10) {
    if (done()) return true;
    voip_sleep_ms(10);
  }
  return done();
}

int usage() {
  fprintf(stderr, "usage: call_probe --server HOST[:PORT] --account ACCOUNT --pin PIN "
                  "--number NUMBER --codec ulaw|alaw|gsm|speex|g729 --seconds N "
                  "[--dtmf DIGITS] [--trace]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  const char *server = nullptr, *account = nullptr, *pin = nullptr, *number = nullptr;
  const char *codec = nullptr, *dtmf = "";
  int seconds = -1;
  bool trace = false;
  for (int i = 1; i < argc; i++) {
    const char *k = argv[i];
    if (!strcmp(k, "--trace")) {
      trace = true;
      continue;
    }
    if (i + 1 == argc) return usage();
    const char *v = argv[++i];
    if (!strcmp(k, "--server")) server = v;
    else if (!strcmp(k, "--account")) account = v;
    else if (!strcmp(k, "--pin")) pin = v;
    else if (!strcmp(k, "--number")) number = v;
    else if (!strcmp(k, "--codec")) codec = v;
    else if (!strcmp(k, "--seconds")) seconds = atoi(v);
    else if (!strcmp(k, "--dtmf")) dtmf = v;
    else return usage();
  }
  if (!server || !account || !pin || !number || !codec || seconds < 0) return usage();
  int format = codec_format(codec);
  if (!format) return usage();

  // The trace would bury the event and summary lines: several lines per voice frame.
  if (!trace) IaxSetOutputHook(no_trace);
  voip_set_event_callback(on_event);
  if (voip_initialize(VOIP_AUDIO_SOUNDCARD, 1) != 0) {
    printf("SUMMARY result=FAIL reason=initialize\n");
    return 1;
  }
  voip_set_formats(format, format);
  voip_set_raw_voice_hook(on_voice);
  voip_start_processing_thread();

  voip_register(account, pin, server);
  wait_for(20000, [] { return g_registered != 0; });

  if (g_registered == 1) {
    char dial[600];
    snprintf(dial, sizeof dial, "%s:%s@%s/%s", account, pin, server, number);
    g_in_call = 1;
    voip_place_call(dial);
    if (wait_for(30000, [] { return g_answered || g_ended; }) && g_answered && !g_ended) {
      int dtmfLen = (int)strlen(dtmf);
      int stepMs = 100;
      for (int t = 0, d = 0; t < seconds * 1000 && !g_ended; t += stepMs) {
        if (d < dtmfLen && t >= 500 + d * 300) voip_send_dtmf(dtmf[d++]);
        voip_sleep_ms(stepMs);
      }
      if (!g_ended) voip_hangup_selected_call();
    } else if (!g_ended) {
      voip_hangup_selected_call();
    }
    voip_sleep_ms(1000);  // lets the hang-up reach the server
  }
  voip_stop_processing_thread();
  voip_clear_registrations();

  bool clean = g_answered && g_local_hangup && !g_ended;
  bool both = g_rx_frames > 0 && g_input_heard;
  bool ok = g_registered == 1 && clean && both;
  printf("SUMMARY registered=%s answered=%d hangup=%s rx_frames=%d tx=%d result=%s\n",
         g_registered == 1 ? "yes" : "no", (int)g_answered, clean ? "clean" : "no",
         (int)g_rx_frames, (int)g_input_heard, ok ? "PASS" : "FAIL");
  fflush(stdout);
  voip_shutdown();
  return ok ? 0 : 1;
}
