/*
 * Records each stack operation as a text line and performs no networking. Events travel the other
 * way: a test queues them with push(), fills them in, and the engine takes them in order through
 * IaxGetEvent. Sessions and kept texts belong to global lists and live until reset(), so a pointer
 * to one must not be used after that. Voice payloads are collected beside the log and cleared with
 * it.
 */
#include "fake_iax.h"

#include <stdlib.h>
#include <string.h>

#include <deque>
#include <memory>

namespace {
std::vector<std::string> g_log;
std::vector<std::vector<unsigned char>> g_voice;
// Events still queued are owned here; once IaxGetEvent hands one out, its receiver must free it.
std::deque<IaxEvent *> g_events;
// Held by pointer so that a session's address stays the same when the vector grows.
std::vector<std::unique_ptr<IaxSession>> g_sessions;
std::vector<std::unique_ptr<std::string>> g_texts;
IaxSession *g_last_created = nullptr;
IaxCallScreenFn g_screen = nullptr;
int g_next_id = 1;

std::string name(const IaxSession *s) { return s ? "s" + std::to_string(s->id) : "none"; }
void note(const std::string &line) { g_log.push_back(line); }
IaxSession *make_session() {
  g_sessions.push_back(std::make_unique<IaxSession>());
  IaxSession *s = g_sessions.back().get();
  memset(s, 0, sizeof *s);
  // Numbering starts at 1 again after reset(), so a test can expect fixed names such as "s1" in
  // the log.
  s->id = g_next_id++;
  return s;
}
}  // namespace

namespace fake_iax {
// Frees events that were not fetched. The call screen is left in place.
void reset() {
  for (IaxEvent *e : g_events) IaxFreeEvent(e);
  g_events.clear();
  g_log.clear();
  g_voice.clear();
  g_sessions.clear();
  g_texts.clear();
  g_last_created = nullptr;
  g_next_id = 1;
}
const std::vector<std::string> &log() { return g_log; }
void clear_log() {
  g_log.clear();
  g_voice.clear();
}
const std::vector<std::vector<unsigned char>> &voice_payloads() { return g_voice; }
std::vector<std::string> find(const std::string &word) {
  std::vector<std::string> out;
  // The space after the word keeps longer words out: "Call" finds "Call s1 ..." but would not find
  // "Caller s1". A line that is just the word also counts.
  for (const std::string &l : g_log)
    if (l.compare(0, word.size() + 1, word + " ") == 0 || l == word) out.push_back(l);
  return out;
}
IaxSession *new_peer_session(const char *ip, int port) {
  IaxSession *s = make_session();
  s->peer.sin_family = AF_INET;
  s->peer.sin_addr.s_addr = inet_addr(ip);
  s->peer.sin_port = htons((uint16_t)port);
  return s;
}
IaxSession *last_created() { return g_last_created; }
IaxCallScreenFn screen() { return g_screen; }
// The zeroed record starts with no elements set, and its one-byte payload makes data an empty
// string with datalen 0.
IaxEvent *push(int type, IaxSession *session) {
  IaxEvent *e = (IaxEvent *)calloc(1, sizeof(IaxEvent));
  e->etype = type;
  e->session = session;
  e->data = (unsigned char *)calloc(1, 1);
  g_events.push_back(e);
  return e;
}
// The text is stored apart from the event, so it outlives IaxFreeEvent and lasts until reset().
const char *keep(IaxEvent *, const char *text) {
  g_texts.push_back(std::make_unique<std::string>(text));
  return g_texts.back()->c_str();
}
void set_payload(IaxEvent *e, const unsigned char *data, int len) {
  free(e->data);
  // The extra zero byte lets the payload be read as a C string, while datalen leaves it out: "hi"
  // takes 3 bytes and has length 2.
  e->data = (unsigned char *)calloc(1, (size_t)len + 1);
  memcpy(e->data, data, (size_t)len);
  e->datalen = len;
}
void set_text_payload(IaxEvent *e, const char *text) {
  set_payload(e, (const unsigned char *)text, (int)strlen(text));
}
}  // namespace fake_iax

void IaxSetClock(IaxClockFn) {}
int IaxInit(int) { return IAX_DEFAULT_PORT; }
void IaxSetNetworking(IaxSendFn, IaxRecvFn) {}
void IaxSetCallScreen(IaxCallScreenFn fn) { g_screen = fn; }
IaxSession *IaxCreateSession(void) {
  g_last_created = make_session();
  note("Create " + name(g_last_created));
  return g_last_created;
}
// Just logs; the session object remains readable until reset().
void IaxDestroySession(IaxSession *s) { note("Destroy " + name(s)); }
// Any non-null pointer counts as valid, even after IaxDestroySession.
int IaxSessionIsValid(const IaxSession *s) { return s ? -1 : 0; }
IaxEvent *IaxGetEvent(int) {
  if (g_events.empty()) return nullptr;
  IaxEvent *e = g_events.front();
  g_events.pop_front();
  return e;
}
void IaxFreeEvent(IaxEvent *e) {
  free(e->data);
  free(e);
}
// The two caller texts and the dial string go straight into the line, so they must not be null.
// The language and the wait flag are not logged.
int IaxCall(IaxSession *s, const char *cidnum, const char *cidname, const char *dialstr,
            const char *, int, int format, int capability) {
  note("Call " + name(s) + " " + cidnum + " " + cidname + " " + dialstr + " fmt=" +
       std::to_string(format) + " cap=" + std::to_string(capability));
  return 0;
}
int IaxAccept(IaxSession *s, int format) {
  note("Accept " + name(s) + " " + std::to_string(format));
  return 0;
}
int IaxAnswer(IaxSession *s) {
  note("Answer " + name(s));
  return 0;
}
int IaxSendRinging(IaxSession *s) {
  note("Ringing " + name(s));
  return 0;
}
int IaxHangup(IaxSession *s, const char *cause) {
  note("Hangup " + name(s) + " " + cause);
  return 0;
}
int IaxReject(IaxSession *s, const char *cause) {
  note("Reject " + name(s) + " " + cause);
  return 0;
}
int IaxSendDtmf(IaxSession *s, char digit) {
  note("Dtmf " + name(s) + " " + std::string(1, digit));
  return 0;
}
int IaxSendVoice(IaxSession *s, int format, const unsigned char *data, int len, int samples) {
  // The bytes are copied, so the caller may reuse its buffer; the log line has just the length.
  g_voice.emplace_back(data, data + len);
  note("Voice " + name(s) + " fmt=" + std::to_string(format) + " len=" + std::to_string(len) +
       " samples=" + std::to_string(samples));
  return len;
}
int IaxSendCng(IaxSession *s, int level, const unsigned char *, int) {
  note("Cng " + name(s) + " " + std::to_string(level));
  return 0;
}
int IaxSendPing(IaxSession *s) {
  note("Ping " + name(s));
  return 0;
}
// The secret is left out of the logged line.
int IaxRegister(IaxSession *s, const char *server, const char *user, const char *, int refresh) {
  note("Register " + name(s) + " " + server + " " + user + " " + std::to_string(refresh));
  return 0;
}
int IaxGetNetStats(IaxSession *s, int *rtt, IaxNetStat *, IaxNetStat *remote) {
  // Without a session nothing is written to the outputs. Otherwise the test's values for rtt and
  // remote are returned, and the local statistics are left as they were.
  if (!s) return -1;
  *rtt = s->rtt;
  *remote = s->remote;
  return 0;
}
void IaxGetPeerAddress(struct sockaddr_in *out, IaxSession *s) { *out = s->peer; }
int IaxTransfer(IaxSession *s, const char *number) {
  note("Transfer " + name(s) + " " + number);
  return 0;
}
int IaxUnquelch(IaxSession *s) {
  note("Unquelch " + name(s));
  return 0;
}
