// The engine against a recording stand-in for the stack and the audio driver, with a clock
// the tests move by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audio_codec.h"
#include "audio_driver.h"
#include "fake_audio.h"
#include "fake_iax.h"
#include "voip_internal.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// The fake clock in microseconds. Only advance_ms moves it and SetUp does not set it back, so it
// keeps growing from test to test; measure spans from a start value, not from a fixed time.
int64_t g_now_us = 1000000000;
int64_t fake_now() { return g_now_us; }

std::vector<VoipEvent> g_events;
// What record_event returns to the engine. With 1 the event counts as dealt with; with 0 or -1 a
// text is also printed to stderr.
int g_callback_result = 1;
// Appends without a lock of its own. With the processing thread running, a test has to hold
// VoipLockGuard to look at g_events, as ThreadRunsPassesAndStops does.
int record_event(VoipEvent e) {
  g_events.push_back(e);
  return g_callback_result;
}

const char kServer[] = "127.0.0.1";
const int kServerPort = 4569;
const char kDial[] = "1001:secret@127.0.0.1/600";

// The tests drive the engine by hand: they queue network events on the fake stack or samples on
// the fake driver, move the clock, and call pass(), which is when the engine handles them. The
// results are read from the recorded events, the fakes' logs and the engine's own voip_calls
// table. A queued event has no effect before the next pass.
class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_iax::reset();
    fake_audio::reset();
    g_events.clear();
    g_callback_result = 1;
    voip_set_clock_source(fake_now);
    voip_set_event_callback(record_event);
    // One slot, which starts out selected. A failure here is fatal, so the test body is skipped.
    ASSERT_EQ(0, voip_initialize(VOIP_AUDIO_SOUNDCARD, 1));
    // So low that captured frames do not count as silence; SilenceDecisionAndComfortNoise raises
    // it to 1.0 to get the opposite.
    voip_set_silence_threshold(-9e99);
    voip_set_filters(27);
    g_events.clear();
  }
  void TearDown() override {
    // Registrations are cleared before the fake stack is reset, because the engine still holds
    // sessions of that stack for them. The callback and clock go too, since the engine's state is
    // global and outlives the fixture.
    voip_clear_registrations();
    voip_set_event_callback(nullptr);
    voip_set_clock_source(nullptr);
    fake_iax::reset();
  }

  static void advance_ms(int64_t ms) { g_now_us += ms * 1000; }
  static void pass() { voip_process_calls(); }
  // Passes every 5 ms for the given span of fake time.
  static void run_for_ms(int64_t ms) {
    for (int64_t t = 0; t < ms; t += 5) {
      advance_ms(5);
      pass();
    }
  }

  // Type 0 stands for texts of any type. The event type is tested first, so that ev.text is read
  // from text events alone.
  static std::vector<std::string> texts(int type = 0) {
    std::vector<std::string> out;
    for (const VoipEvent &e : g_events)
      if (e.type == VOIP_EVENT_TEXT && (type == 0 || e.ev.text.type == type))
        out.push_back(e.ev.text.message);
    return out;
  }
  // Everything but the levels reports.
  static std::vector<VoipEvent> call_events() {
    std::vector<VoipEvent> out;
    for (const VoipEvent &e : g_events)
      if (e.type != VOIP_EVENT_LEVELS) out.push_back(e);
    return out;
  }
  static std::vector<int> states() {
    std::vector<int> out;
    for (const VoipEvent &e : g_events)
      if (e.type == VOIP_EVENT_STATE) out.push_back(e.ev.state.state);
    return out;
  }
  static void register_with_server() {
    voip_register("1001", "secret", "127.0.0.1:4569");
  }
  // A ringing incoming call from the voice server in slot 0.
  static IaxSession *ring_in(int format = IAX_FORMAT_ULAW) {
    register_with_server();
    IaxSession *s = fake_iax::new_peer_session(kServer, kServerPort);
    IaxEvent *e = fake_iax::push(IAX_EV_NEW, s);
    e->ies.format = (uint32_t)format;
    e->ies.capability = (uint32_t)format;
    e->ies.calling_number = fake_iax::keep(e, "5551234");
    e->ies.calling_name = fake_iax::keep(e, "Alice");
    voip_set_formats(format, format);
    pass();
    return s;
  }
  // Handles ACCEPT and ANSWER in a single pass, in the order they were pushed. It needs a free
  // slot, so with the one slot from SetUp an earlier call has to end first.
  static IaxSession *place_and_answer() {
    voip_set_formats(IAX_FORMAT_ULAW, IAX_FORMAT_ULAW);
    voip_place_call(kDial);
    IaxSession *s = fake_iax::last_created();
    fake_iax::push(IAX_EV_ACCEPT, s)->ies.format = IAX_FORMAT_ULAW;
    fake_iax::push(IAX_EV_ANSWER, s);
    pass();
    return s;
  }
};

// ---- slots and the API ----

TEST_F(Engine, ZeroSlotsMakeOneSlot) {
  ASSERT_EQ(0, voip_initialize(VOIP_AUDIO_SOUNDCARD, 0));
  EXPECT_EQ(1, voip_num_calls);
  EXPECT_STREQ("Not Available", voip_calls[0].callerIdName);
  EXPECT_STREQ("6660672748", voip_calls[0].callerIdNumber);
  EXPECT_EQ(0, voip_selected_call());
}

TEST_F(Engine, PlacingACallFillsTheSlotAndSendsNew) {
  voip_set_formats(IAX_FORMAT_G729A, IAX_FORMAT_G729A | IAX_FORMAT_ULAW);
  voip_place_call(kDial);
  // The format numbers are bits: 256 is G.729A and 4 is mu-law, so both together give the
  // capability 260. The caller number and name are the slot's defaults.
  EXPECT_THAT(fake_iax::find("Call"),
              ElementsAre("Call s1 6660672748 Not Available 1001:secret@127.0.0.1/600 fmt=256 cap=260"));
  ASSERT_EQ(1u, g_events.size());
  const VoipStateEvent &st = g_events[0].ev.state;
  EXPECT_EQ(VOIP_CALL_ACTIVE | VOIP_CALL_OUTGOING, st.state);  // no SELECTED bit: slot 0 was selected
  EXPECT_EQ(IAX_FORMAT_G729A, st.format);
  EXPECT_STREQ("600", st.remote);
  EXPECT_STREQ(kDial, st.remoteName);
  EXPECT_STREQ("Not Available", st.local);
  EXPECT_STREQ("default", st.localContext);
}

// The name is looked up before the engine lock is taken: the stack, which runs under it,
// is handed the address and never waits on a name server.
TEST_F(Engine, TheStackIsHandedTheHostsAddressNotItsName) {
  struct Case {
    const char *dial;
    const char *sent;
  } cases[] = {
      {"1001:secret@localhost/600", "1001:secret@127.0.0.1/600"},
      {"1001:secret@localhost:4570/600@inbound", "1001:secret@127.0.0.1:4570/600@inbound"},
      {"localhost/600", "127.0.0.1/600"},
      {"//1001@@localhost::4570/600", "//1001@@127.0.0.1::4570/600"},
      {kDial, kDial},
  };
  // Each case resets the stack, so that one Call entry is found, and hangs up at the end, as the
  // only slot must be free for the next dial string.
  for (const Case &c : cases) {
    fake_iax::reset();
    voip_place_call(c.dial);
    std::vector<std::string> calls = fake_iax::find("Call");
    ASSERT_EQ(1u, calls.size()) << c.dial;
    EXPECT_THAT(calls[0], HasSubstr(std::string(" ") + c.sent + " fmt=")) << c.dial;
    EXPECT_STREQ(c.dial, voip_calls[0].remoteName);
    voip_hangup_selected_call();
  }
}

// The freed slot keeps nothing of the dial string; the event of the end still names it.
TEST_F(Engine, AnEndedCallLeavesNoDialStringInItsSlot) {
  voip_place_call(kDial);
  voip_hangup_selected_call();
  ASSERT_FALSE(g_events.empty());
  ASSERT_EQ(VOIP_EVENT_STATE, g_events.back().type);
  EXPECT_STREQ(kDial, g_events.back().ev.state.remoteName);
  const char *name = voip_calls[0].remoteName;
  // Looks at the whole array, not just up to the first 0: clearing the first character would make
  // the name look empty and leave the secret behind it.
  EXPECT_TRUE(std::all_of(name, name + sizeof voip_calls[0].remoteName, [](char c) { return c == 0; }));
}

TEST_F(Engine, CallToAHostThatDoesNotResolveSendsNothingAndTimesOut) {
  // The .invalid domain is reserved and resolves nowhere. The call still takes its slot and is
  // reported as outgoing, so it ends through the ordinary 30 second time-out; 31000 ms leaves a
  // second to spare.
  voip_place_call("1001:secret@no-such-host.invalid/600");
  EXPECT_THAT(fake_iax::log(), IsEmpty());
  EXPECT_THAT(states(), ElementsAre(VOIP_CALL_ACTIVE | VOIP_CALL_OUTGOING));
  run_for_ms(31000);
  EXPECT_EQ(0, voip_call_state(0));
  EXPECT_THAT(texts(), ElementsAre("call 0 timed out (ping/act = 0/30)"));
}

// The remote is the number: what follows the last "/", so that nothing of the user part
// (which holds the secret) reaches it whatever characters that part holds.
TEST_F(Engine, TheRemoteIsTheTextAfterTheLastSlash) {
  struct Case {
    const char *dial;
    const char *remote;
  } cases[] = {
      {"1001:secret@127.0.0.1/600", "600"},
      {"10/01:secret@127.0.0.1/600", "600"},
      {"1001:se/cret@127.0.0.1/600", "600"},
      {"1001:secret@127.0.0.1", ""},
  };
  for (const Case &c : cases) {
    // The hangup of the previous case has left events of its own, so without this g_events[0]
    // would not be the event of this dial string.
    g_events.clear();
    voip_place_call(c.dial);
    EXPECT_STREQ(c.remote, voip_calls[0].remote) << c.dial;
    ASSERT_FALSE(g_events.empty()) << c.dial;
    EXPECT_STREQ(c.remote, g_events[0].ev.state.remote) << c.dial;
    voip_hangup_selected_call();
  }
}

TEST_F(Engine, SecondCallWithTheOnlySlotBusyChangesNothing) {
  voip_place_call(kDial);
  fake_iax::clear_log();
  g_events.clear();
  voip_place_call("1001:secret@127.0.0.1/601");
  EXPECT_THAT(texts(VOIP_TEXT_STATUS), ElementsAre("No free call appearances"));
  EXPECT_THAT(fake_iax::log(), IsEmpty());
  EXPECT_STREQ("600", voip_calls[0].remote);
}

TEST_F(Engine, SelectOutOfRangeAndNone) {
  EXPECT_EQ(-1, voip_select_call(1));
  EXPECT_THAT(texts(VOIP_TEXT_ERROR), ElementsAre("Error: tried to select out_of_range call 1"));
  g_events.clear();
  EXPECT_EQ(0, voip_select_call(-1));
  EXPECT_EQ(-1, voip_selected_call());
  EXPECT_THAT(g_events, IsEmpty());
}

TEST_F(Engine, SelectionBitFollowsTheSelectedSlot) {
  // The bit is set when the selection moves to a slot, not when a call starts in the slot that is
  // already selected. The first call here is therefore selected without showing
  // VOIP_CALL_SELECTED; voip_selected_call() is what tells for certain.
  ASSERT_EQ(0, voip_initialize(VOIP_AUDIO_SOUNDCARD, 2));
  voip_place_call(kDial);  // slot 0, already selected
  voip_place_call("1001:secret@127.0.0.1/601");  // slot 1, selection moves there
  EXPECT_EQ(1, voip_selected_call());
  EXPECT_EQ(VOIP_CALL_ACTIVE | VOIP_CALL_OUTGOING, voip_call_state(0));
  EXPECT_EQ(VOIP_CALL_ACTIVE | VOIP_CALL_OUTGOING | VOIP_CALL_SELECTED, voip_call_state(1));
  voip_select_call(0);
  EXPECT_EQ(VOIP_CALL_ACTIVE | VOIP_CALL_OUTGOING | VOIP_CALL_SELECTED, voip_call_state(0));
  EXPECT_EQ(VOIP_CALL_ACTIVE | VOIP_CALL_OUTGOING, voip_call_state(1));
}

TEST_F(Engine, NothingToActOnMeansNothingHappens) {
  voip_hangup_selected_call();
  voip_reject_selected_call();
  voip_send_dtmf('5');
  EXPECT_THAT(g_events, IsEmpty());
  EXPECT_THAT(fake_iax::log(), IsEmpty());
}

TEST_F(Engine, LocalHangupAndDtmf) {
  voip_place_call(kDial);
  voip_send_dtmf('7');
  g_events.clear();
  voip_hangup_selected_call();
  EXPECT_THAT(fake_iax::find("Dtmf"), ElementsAre("Dtmf s1 7"));
  EXPECT_THAT(fake_iax::find("Hangup"), ElementsAre("Hangup s1 Dumped Call"));
  EXPECT_THAT(texts(VOIP_TEXT_LOCAL_HANGUP), ElementsAre("Call disconnected by client."));
  EXPECT_THAT(states(), ElementsAre(0));
  EXPECT_EQ(0, voip_call_state(0));
}

// A rejected call ends with a state event and no text, whereas a local hangup posts one. The
// session number is read from s, as the registration in ring_in has taken s1.
TEST_F(Engine, RejectOfARingingCallSendsNoAnswer) {
  IaxSession *s = ring_in();
  g_events.clear();
  voip_reject_selected_call();
  EXPECT_THAT(fake_iax::find("Reject"),
              ElementsAre("Reject s" + std::to_string(s->id) + " Call rejected manually."));
  EXPECT_THAT(fake_iax::find("Answer"), IsEmpty());
  EXPECT_THAT(texts(), IsEmpty());
  EXPECT_THAT(states(), ElementsAre(0));
}

// ---- events ----

TEST_F(Engine, CallbackResultDecidesWhetherTextReachesStderr) {
  struct Case {
    int result;
    bool printed;
  } cases[] = {{1, false}, {0, true}, {-1, true}};
  for (const Case &c : cases) {
    g_callback_result = c.result;
    testing::internal::CaptureStderr();
    voip_post_text(VOIP_TEXT_STATUS, "hello %d", 42);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.printed, err.find("hello 42") != std::string::npos) << c.result;
  }
}

TEST_F(Engine, LongTextIsCutTo255Characters) {
  std::string longText(400, 'x');
  voip_post_text(VOIP_TEXT_STATUS, "%s", longText.c_str());
  ASSERT_EQ(1u, g_events.size());
  // 255 characters and the closing 0 fill 256 bytes. The size of VoipEvent is pinned because the
  // callback receives the struct by value, so a client built with another size would not match.
  EXPECT_EQ(255u, strlen(g_events[0].ev.text.message));
  EXPECT_EQ(1040u, sizeof(VoipEvent));
}

TEST_F(Engine, PeerTextIsDataNotAFormat) {
  place_and_answer();
  g_events.clear();
  IaxEvent *e = fake_iax::push(IAX_EV_TEXT, voip_calls[0].session);
  // Used as a format, %s and %n would read and write through arguments that are not there. The
  // text must arrive unchanged, with the slot it belongs to.
  fake_iax::set_text_payload(e, "HANGUPCAUSE=16 %s%n%d");
  pass();
  ASSERT_EQ(1u, g_events.size());
  EXPECT_EQ(VOIP_TEXT_PEER, g_events[0].ev.text.type);
  EXPECT_EQ(0, g_events[0].ev.text.callNo);
  EXPECT_STREQ("HANGUPCAUSE=16 %s%n%d", g_events[0].ev.text.message);
}

// ---- network events of a call ----

TEST_F(Engine, OutgoingCallIsAcceptedThenAnswered) {
  voip_set_formats(IAX_FORMAT_ULAW, IAX_FORMAT_ULAW | IAX_FORMAT_G729A);
  voip_place_call(kDial);
  IaxSession *s = fake_iax::last_created();
  g_events.clear();
  // Not the preferred codec but one of those allowed, so it is taken. ACCEPT posts no state of its
  // own here: the single state event belongs to RINGING.
  fake_iax::push(IAX_EV_ACCEPT, s)->ies.format = IAX_FORMAT_G729A;
  fake_iax::push(IAX_EV_RINGING, s);
  pass();
  EXPECT_THAT(states(), ElementsAre(VOIP_CALL_ACTIVE | VOIP_CALL_OUTGOING | VOIP_CALL_RINGING));
  EXPECT_EQ(IAX_FORMAT_G729A, voip_calls[0].format);
  EXPECT_THAT(texts(), ElementsAre("Ringing Out.."));
  g_events.clear();
  fake_iax::push(IAX_EV_ANSWER, s);
  pass();
  EXPECT_THAT(states(), ElementsAre(VOIP_CALL_ACTIVE | VOIP_CALL_OUTGOING | VOIP_CALL_COMPLETE));
  EXPECT_THAT(texts(), ElementsAre("Call answered"));
}

TEST_F(Engine, AcceptWithAFormatWeDoNotAllowRejectsTheCall) {
  voip_set_formats(IAX_FORMAT_ULAW, IAX_FORMAT_ULAW);
  voip_place_call(kDial);
  IaxSession *s = fake_iax::last_created();
  g_events.clear();
  fake_iax::push(IAX_EV_ACCEPT, s)->ies.format = IAX_FORMAT_GSM;
  pass();
  EXPECT_THAT(fake_iax::find("Reject"), ElementsAre("Reject s1 Could not negotiate common codec"));
  EXPECT_THAT(states(), ElementsAre(0));
  EXPECT_EQ(0, voip_calls[0].format);
}

TEST_F(Engine, PeerEndsTheCall) {
  struct Case {
    int type;
    const char *text;
  } cases[] = {{IAX_EV_HANGUP, "Call disconnected."}, {IAX_EV_REJECT, "Call rejected."}};
  for (const Case &c : cases) {
    place_and_answer();
    g_events.clear();
    fake_iax::push(c.type, voip_calls[0].session);
    pass();
    EXPECT_THAT(texts(VOIP_TEXT_REMOTE_HANGUP), ElementsAre(c.text));
    EXPECT_THAT(states(), ElementsAre(0));
    EXPECT_EQ(0, voip_call_state(0));
  }
}

TEST_F(Engine, OtherCallEventsBecomeUnknownEventTexts) {
  place_and_answer();
  g_events.clear();
  fake_iax::push(IAX_EV_DTMF, voip_calls[0].session)->subclass = '5';
  fake_iax::push(IAX_EV_TIMEOUT, voip_calls[0].session);
  fake_iax::push(IAX_EV_CNG, voip_calls[0].session);
  pass();
  EXPECT_THAT(texts(), ElementsAre("Unknown event: 5 for call 0", "Unknown event: 6 for call 0"));
}

TEST_F(Engine, PongGivesNetStatistics) {
  IaxSession *s = place_and_answer();
  s->rtt = 42;
  s->remote.ooo = 7;
  s->remote.dropped = 2;
  g_events.clear();
  fake_iax::push(IAX_EV_PONG, s);
  pass();
  ASSERT_EQ(1u, g_events.size());
  EXPECT_EQ(VOIP_EVENT_NETSTAT, g_events[0].type);
  EXPECT_EQ(42, g_events[0].ev.netstat.rtt);
  EXPECT_EQ(7, g_events[0].ev.netstat.remote.ooo);
  EXPECT_EQ(2, g_events[0].ev.netstat.remote.dropped);
}

// ---- incoming calls ----

TEST_F(Engine, IncomingCallRingsAndIsAnsweredBySelect) {
  IaxSession *s = ring_in();
  EXPECT_THAT(fake_iax::log(), testing::Contains("Accept s2 4"));
  EXPECT_THAT(fake_iax::find("Ringing"), ElementsAre("Ringing s2"));
  EXPECT_THAT(texts(), ElementsAre("Call from (5551234)", "Incoming call."));
  EXPECT_THAT(states(), ElementsAre(VOIP_CALL_ACTIVE | VOIP_CALL_RINGING));
  EXPECT_STREQ("Alice", voip_calls[0].remoteName);
  g_events.clear();
  // Slot 0 was selected all along. Selecting it again is how the user picks up: the ringing call
  // is answered and RINGING turns into COMPLETE.
  EXPECT_EQ(0, voip_select_call(0));
  EXPECT_THAT(fake_iax::find("Answer"), ElementsAre("Answer s2"));
  EXPECT_THAT(states(), ElementsAre(VOIP_CALL_ACTIVE | VOIP_CALL_COMPLETE));
  (void)s;
}

TEST_F(Engine, PeerAcceptOrAnswerOnARingingIncomingCallChangesNothing) {
  IaxSession *s = ring_in();
  g_events.clear();
  // These come from the caller, who has no say in answering. If they counted, the call would be up
  // and the microphone open before the user has accepted.
  fake_iax::push(IAX_EV_ANSWER, s);
  fake_iax::push(IAX_EV_ACCEPT, s)->ies.format = IAX_FORMAT_ULAW;
  pass();
  EXPECT_EQ(VOIP_CALL_ACTIVE | VOIP_CALL_RINGING, voip_call_state(0));
  EXPECT_THAT(call_events(), IsEmpty());
  // And the microphone stays closed.
  fake_audio::capture_tone(800, 8000);
  pass();
  EXPECT_THAT(fake_iax::find("Voice"), IsEmpty());
}

TEST_F(Engine, AnswerActsOnlyOnARingingIncomingCall) {
  EXPECT_EQ(-1, voip_answer_call(0));  // free slot
  EXPECT_EQ(0, voip_call_state(0));
  IaxSession *s = ring_in();
  // The hangup frees the slot in the pass, so the later answer finds nothing ringing. It must
  // return -1 and leave the state at 0, or a dead call would come back to life.
  fake_iax::push(IAX_EV_HANGUP, s);  // the caller gives up just before the user answers
  pass();
  g_events.clear();
  EXPECT_EQ(-1, voip_answer_call(0));
  EXPECT_EQ(0, voip_call_state(0));
  EXPECT_THAT(fake_iax::find("Answer"), IsEmpty());
  voip_place_call(kDial);  // an outgoing call cannot be "answered" either
  EXPECT_EQ(-1, voip_answer_call(0));
  EXPECT_EQ(-1, voip_answer_call(-1));
}

// One offer and our settings. Format numbers are bits: 2 GSM, 4 mu-law, 8 A-law, 256 G.729A, 512
// Speex; 270 allows the first four, as 2 + 4 + 8 + 256.
struct Negotiation {
  const char *name;
  int preferred, allowed, format, capability;
  int expected;  // 0: rejected
};

class IncomingNegotiation : public Engine, public ::testing::WithParamInterface<Negotiation> {};

TEST_P(IncomingNegotiation, ChoosesOrRejects) {
  const Negotiation &n = GetParam();
  register_with_server();
  voip_set_formats(n.preferred, n.allowed);
  IaxSession *s = fake_iax::new_peer_session(kServer, kServerPort);
  IaxEvent *e = fake_iax::push(IAX_EV_NEW, s);
  e->ies.format = (uint32_t)n.format;
  e->ies.capability = (uint32_t)n.capability;
  pass();
  if (n.expected) {
    EXPECT_THAT(fake_iax::find("Accept"),
                ElementsAre("Accept s" + std::to_string(s->id) + " " + std::to_string(n.expected)));
    EXPECT_EQ(n.expected, voip_calls[0].format);
  } else {
    EXPECT_THAT(fake_iax::find("Reject"),
                ElementsAre("Reject s" + std::to_string(s->id) + " Could not negotiate common codec"));
    EXPECT_THAT(texts(), IsEmpty());
    EXPECT_EQ(0, voip_call_state(0));
  }
}

// An allowed format is taken even if another is preferred, as in the first case. If it is not
// allowed, the capability is searched, first for the preferred codec: 2 is found in 2 | 4 | 512.
// With 256 preferred and 2 | 8 | 512 offered that fails, and A-law goes before GSM. The function
// at the end supplies the test names, which must be unique.
INSTANTIATE_TEST_SUITE_P(
    Formats, IncomingNegotiation,
    ::testing::Values(
        Negotiation{"FormatAllowed", 2, 270, IAX_FORMAT_ULAW, 0, IAX_FORMAT_ULAW},
        Negotiation{"PreferredFromCapability", 2, 270, IAX_FORMAT_SPEEX, 2 | 4 | 512, IAX_FORMAT_GSM},
        Negotiation{"PreferenceOrder", 256, 270, IAX_FORMAT_SPEEX, 2 | 8 | 512, IAX_FORMAT_ALAW},
        Negotiation{"SeveralFormatBitsReduced", 2, 270, 4 | 256, 0, IAX_FORMAT_ULAW},
        Negotiation{"OnlyMuLawOfferedToG729", 256, 256, IAX_FORMAT_ULAW, IAX_FORMAT_ULAW, 0},
        Negotiation{"NothingInCommon", 2, 270, IAX_FORMAT_SPEEX, IAX_FORMAT_SPEEX, 0}),
    [](const ::testing::TestParamInfo<Negotiation> &i) { return std::string(i.param.name); });

TEST_F(Engine, IncomingCallWithoutCallerIdShowsUnknown) {
  register_with_server();
  IaxSession *s = fake_iax::new_peer_session(kServer, kServerPort);
  // No caller number or name is filled in, unlike in ring_in, so the slot has to show a word in
  // their place.
  fake_iax::push(IAX_EV_NEW, s)->ies.format = IAX_FORMAT_GSM;
  pass();
  EXPECT_STREQ("unknown", voip_calls[0].remote);
  EXPECT_STREQ("unknown", voip_calls[0].remoteName);
  EXPECT_STREQ("unknown", voip_calls[0].local);
  EXPECT_THAT(texts(), ElementsAre("Call from (unknown)", "Incoming call."));
}

TEST_F(Engine, IncomingCallWhileBusyIsRejectedAndTheCallGoesOn) {
  place_and_answer();
  register_with_server();
  IaxSession *s = fake_iax::new_peer_session(kServer, kServerPort);
  fake_iax::push(IAX_EV_NEW, s)->ies.format = IAX_FORMAT_ULAW;
  g_events.clear();
  pass();
  EXPECT_THAT(texts(), ElementsAre("Incoming Call, but no appearances"));
  EXPECT_THAT(fake_iax::find("Reject"),
              ElementsAre("Reject s" + std::to_string(s->id) + " Too many calls, we're busy!"));
  EXPECT_EQ(VOIP_CALL_ACTIVE | VOIP_CALL_OUTGOING | VOIP_CALL_COMPLETE, voip_call_state(0));
}

TEST_F(Engine, IncomingCallsAreTakenOnlyFromTheVoiceServer) {
  struct Case {
    const char *name;
    bool registered;
    const char *ip;
    int port;
  } cases[] = {{"no registration", false, kServer, kServerPort},
               {"other host", true, "127.0.0.2", kServerPort},
               {"other port", true, kServer, 4570}};
  // The screen judges a new caller by its address before the engine sees the call: a non-null
  // answer refuses, null lets the call in. It stays set when the fake is reset, which the loop
  // relies on.
  ASSERT_NE(nullptr, fake_iax::screen());
  for (const Case &c : cases) {
    voip_clear_registrations();
    fake_iax::reset();
    if (c.registered) register_with_server();
    IaxSession *s = fake_iax::new_peer_session(c.ip, c.port);
    // The stack turns such a NEW away by itself; one already delivered is rejected here.
    EXPECT_NE(nullptr, fake_iax::screen()(&s->peer)) << c.name;
    fake_iax::push(IAX_EV_NEW, s)->ies.format = IAX_FORMAT_GSM;
    g_events.clear();
    pass();
    EXPECT_EQ(1u, fake_iax::find("Reject").size()) << c.name;
    EXPECT_THAT(fake_iax::find("Accept"), IsEmpty()) << c.name;
    EXPECT_EQ(0, voip_call_state(0)) << c.name;
    EXPECT_THAT(call_events(), IsEmpty()) << c.name;
  }
  // The last case has left its registration in place, so the right address and port are now let
  // in.
  IaxSession *server = fake_iax::new_peer_session(kServer, kServerPort);
  EXPECT_EQ(nullptr, fake_iax::screen()(&server->peer));
}

TEST_F(Engine, StrayEventsAreDroppedSilently) {
  place_and_answer();
  IaxSession *stranger = fake_iax::new_peer_session("10.1.2.3", 4569);
  g_events.clear();
  // None of these may reach the call in slot 0, because this session belongs to no slot and no
  // registration. A HANGUP from it would otherwise end somebody else's call.
  for (int type : {IAX_EV_HANGUP, IAX_EV_REJECT, IAX_EV_TIMEOUT, IAX_EV_VOICE, IAX_EV_TEXT})
    fake_iax::push(type, stranger);
  pass();
  EXPECT_THAT(call_events(), IsEmpty());
  EXPECT_EQ(VOIP_CALL_ACTIVE | VOIP_CALL_OUTGOING | VOIP_CALL_COMPLETE, voip_call_state(0));
}

// ---- pings and time-outs ----

TEST_F(Engine, SilentPeerIsPingedThreeTimesThenHungUp) {
  place_and_answer();
  fake_iax::clear_log();
  g_events.clear();
  std::vector<int64_t> pingTimes;
  int64_t start = g_now_us;
  for (int t = 0; t < 35000 && voip_call_state(0) != 0; t += 5) {
    size_t before = fake_iax::find("Ping").size();
    advance_ms(5);
    pass();
    if (fake_iax::find("Ping").size() > before) pingTimes.push_back((g_now_us - start) / 1000);
  }
  ASSERT_EQ(3u, pingTimes.size()) << testing::PrintToString(pingTimes);
  // A ping goes out after every 10 seconds of silence. The lateness of a pass or two may add up,
  // so the tolerance grows by 10 ms with each ping.
  EXPECT_NEAR(10000, pingTimes[0], 10);
  EXPECT_NEAR(20000, pingTimes[1], 20);
  EXPECT_NEAR(30000, pingTimes[2], 30);
  EXPECT_THAT(fake_iax::find("Hangup"), ElementsAre("Hangup s1 Timed out waiting for ping or activity"));
  EXPECT_THAT(texts(), ElementsAre("call 0 timed out (ping/act = 0/30)"));
  EXPECT_THAT(states(), ElementsAre(0));
}

TEST_F(Engine, ActivityKeepsTheCallAlive) {
  IaxSession *s = place_and_answer();
  fake_iax::clear_log();
  for (int i = 0; i < 60; i++) {
    run_for_ms(5000);
    // A CNG event leaves no text but counts as activity. Coming every 5 seconds, it stays inside
    // the 10 seconds after which a ping would go out, here for 300 seconds.
    fake_iax::push(IAX_EV_CNG, s);
  }
  EXPECT_THAT(fake_iax::find("Ping"), IsEmpty());
  EXPECT_NE(0, voip_call_state(0));
}

TEST_F(Engine, LongCallsAndLargeClockValuesKeepElapsedTimeRight) {
  // Two hours are 7200000000 microseconds, more than 32 bits can hold; a signed 32-bit count ends
  // after about 36 minutes. The later time is the first argument; swapped, the result is negative.
  IaxTimeVal a = {100, 0}, b = {100 + 7200, 500};
  EXPECT_EQ(7200LL * 1000000 + 500, voip_elapsed_us(b, a));
  EXPECT_EQ(-(7200LL * 1000000 + 500), voip_elapsed_us(a, b));
}

// ---- registration ----

TEST_F(Engine, RegistrationReplyOnlyTheFirstTimeAndRefreshEveryMinute) {
  struct Case {
    int reply;
    int type;
    const char *text;
  } cases[] = {{IAX_EV_REGACK, VOIP_TEXT_REG_ACCEPTED, "Registration accepted."},
               {IAX_EV_REGREJ, VOIP_TEXT_REG_REJECTED, "Registration rejected."}};
  for (const Case &c : cases) {
    voip_clear_registrations();
    fake_iax::reset();
    g_events.clear();
    voip_register("1001", "secret", "localhost:4569");
    IaxSession *first = fake_iax::last_created();
    // The first request asks for 300 seconds, the renewals for 60. The session is destroyed once
    // its reply is in, so each request has a new one.
    EXPECT_THAT(fake_iax::find("Register"),
                ElementsAre("Register s1 127.0.0.1:4569 1001 300"));
    fake_iax::push(c.reply, first);
    pass();
    EXPECT_THAT(texts(c.type), ElementsAre(c.text));
    EXPECT_THAT(fake_iax::find("Destroy"), ElementsAre("Destroy s1"));
    for (int minute = 1; minute <= 2; minute++) {
      run_for_ms(60005);
      IaxSession *next = fake_iax::last_created();
      fake_iax::push(c.reply, next);
      pass();
    }
    EXPECT_THAT(fake_iax::find("Register"),
                ElementsAre("Register s1 127.0.0.1:4569 1001 300", "Register s2 127.0.0.1:4569 1001 60",
                            "Register s3 127.0.0.1:4569 1001 60"));
    // Three replies, one text: the repeated answers are handled without telling the user again.
    EXPECT_EQ(1u, texts().size());
  }
}

// The server keeps a registration for the time its REGACK grants. Each request is answered
// only a few seconds late (retransmissions), yet the registration never lapses, also with
// the minute a standard PBX grants whatever it is asked for.
TEST_F(Engine, RegistrationIsRenewedBeforeTheGrantedTimeRunsOut) {
  const int64_t kAnswerDelayUs = 5000000;
  for (int grant : {60, 300}) {
    voip_clear_registrations();
    fake_iax::reset();
    register_with_server();
    IaxSession *pending = fake_iax::last_created();
    int64_t sentAt = g_now_us, expiry = 0;
    size_t requests = 1;
    // With a grant of 60, a request at 0 is answered at 5 s and lapses at 65 s. A renewal sent
    // just after the 60 s mark would be answered just after 65 s, too late, so the engine has to
    // allow for the delay and renew earlier.
    for (int64_t t = 0; t < 5 * 60 * 1000; t += 5) {
      advance_ms(5);
      if (pending && g_now_us - sentAt >= kAnswerDelayUs) {
        fake_iax::push(IAX_EV_REGACK, pending)->ies.refresh = (uint16_t)grant;
        expiry = g_now_us + grant * 1000000LL;
        pending = nullptr;
      }
      pass();
      // Nothing else creates sessions after the reset, so the newest id equals the number of
      // requests.
      if (fake_iax::last_created()->id > (int)requests) {  // each request has a new session
        requests++;
        pending = fake_iax::last_created();
        sentAt = g_now_us;
      }
      ASSERT_TRUE(expiry == 0 || g_now_us < expiry)
          << "grant " << grant << ": lapsed after " << requests << " requests";
    }
    EXPECT_GE(requests, 5u) << grant;  // renewed at least every minute
  }
}

TEST_F(Engine, SilentServerShowsAsTimeOutTextAndSupersededSessionsAreDestroyed) {
  place_and_answer();
  register_with_server();
  IaxSession *first = fake_iax::last_created();
  run_for_ms(60005);
  IaxSession *second = fake_iax::last_created();
  ASSERT_NE(first, second);
  EXPECT_THAT(fake_iax::find("Destroy"), IsEmpty());  // still waiting for the stack's give-up
  g_events.clear();
  fake_iax::push(IAX_EV_TIMEOUT, first);
  pass();
  EXPECT_THAT(texts(VOIP_TEXT_UNKNOWN_SESSION),
              ElementsAre("Event (type 6) for a non-existant session.  Dropping"));
  EXPECT_THAT(fake_iax::find("Destroy"), ElementsAre("Destroy s" + std::to_string(first->id)));
  // Minute after minute of silence holds only a bounded number of sessions.
  fake_iax::clear_log();
  for (int i = 0; i < 10; i++) run_for_ms(60005);
  // The 1 stands for second, created before the log was cleared. After ten more requests the
  // current session and VOIP_RETIRED_REG_SESSIONS older ones are left; those beyond that are
  // destroyed without waiting for their time-out.
  size_t alive = 1 + fake_iax::find("Register").size() - fake_iax::find("Destroy").size();
  EXPECT_EQ(10u, fake_iax::find("Register").size());
  EXPECT_EQ(VOIP_RETIRED_REG_SESSIONS + 1u, alive);
}

TEST_F(Engine, LateReplyToASupersededRequestStillSignsIn) {
  voip_register("1001", "secret", "127.0.0.1");
  IaxSession *first = fake_iax::last_created();
  run_for_ms(60005);
  // The answer belongs to the first session though a second request is already out. It still
  // counts, since both requests sign in the same user at the same server.
  fake_iax::push(IAX_EV_REGACK, first);
  pass();
  EXPECT_THAT(texts(), ElementsAre("Registration accepted."));
}

TEST_F(Engine, RegistrationProblems) {
  voip_register("1001", "secret", "no-such-host.invalid");
  EXPECT_THAT(texts(VOIP_TEXT_REG_PROBLEM), ElementsAre("Can't make new registration"));
  EXPECT_THAT(fake_iax::find("Register"), IsEmpty());
  g_events.clear();
  IaxSession *stranger = fake_iax::new_peer_session("10.1.2.3", 4569);
  // Neither event fits a request of ours: the REGACK comes from an unknown session, and REGREQ
  // asks this side to act as the server.
  fake_iax::push(IAX_EV_REGACK, stranger);
  fake_iax::push(IAX_EV_REGREQ, stranger);
  pass();
  EXPECT_THAT(texts(VOIP_TEXT_REG_PROBLEM),
              ElementsAre("Unexpected registration reply",
                          "Registration requested by someone, but we don't understand!"));
}

// ---- audio ----

TEST_F(Engine, IdleLevelsEveryFiftiethPass) {
  voip_select_call(-1);
  // The clock stands still here, so the reports are counted in passes, not in time. -99 is the
  // idle level, different from the -99.9 of a quiet side during a call.
  for (int i = 0; i < 101; i++) pass();
  std::vector<float> levels;
  for (const VoipEvent &e : g_events) {
    ASSERT_EQ(VOIP_EVENT_LEVELS, e.type);
    EXPECT_EQ(-99.0f, e.ev.levels.input);
    EXPECT_EQ(-99.0f, e.ev.levels.output);
  }
  EXPECT_EQ(3u, g_events.size());  // passes 1, 51 and 101
  EXPECT_GT(fake_audio::state().stops, 0);
}

TEST_F(Engine, OutgoingCallSendsEveryWholeFrameFromTheFirstPass) {
  voip_set_formats(IAX_FORMAT_ULAW, IAX_FORMAT_ULAW);
  voip_place_call(kDial);
  // 580 samples make three frames of 160; the remaining 100 stay in the driver until more arrive.
  // The frames go out although the call has been neither accepted nor answered.
  fake_audio::capture_tone(3 * 160 + 100, 8000);
  pass();
  EXPECT_EQ(1, fake_audio::state().running);
  EXPECT_THAT(fake_iax::find("Voice"),
              ElementsAre("Voice s1 fmt=4 len=160 samples=160", "Voice s1 fmt=4 len=160 samples=160",
                          "Voice s1 fmt=4 len=160 samples=160"));
  EXPECT_EQ(100u, fake_audio::state().capture.size());
}

TEST_F(Engine, G729FramesAreTwentyBytes) {
  voip_set_formats(IAX_FORMAT_G729A, IAX_FORMAT_G729A);
  voip_place_call(kDial);
  fake_audio::capture_tone(160, 8000);
  pass();
  // 160 samples are two G.729 frames of 80, at 10 bytes each.
  EXPECT_THAT(fake_iax::find("Voice"), ElementsAre("Voice s1 fmt=256 len=20 samples=160"));
}

// Sizes outside the capture buffer are refused and change nothing; a size the codec's
// frame rounds past the buffer sends the whole codec frames that fit.
TEST_F(Engine, CaptureFrameSizeStaysWithinTheBuffer) {
  for (int size : {0, -160, 1025, 100000})
    EXPECT_EQ(-1, voip_set_min_outgoing_framesize(size)) << size;
  voip_set_formats(IAX_FORMAT_ULAW, IAX_FORMAT_ULAW);
  voip_place_call(kDial);
  fake_audio::capture_tone(160, 8000);
  pass();
  EXPECT_THAT(fake_iax::find("Voice"), ElementsAre("Voice s1 fmt=4 len=160 samples=160"));

  fake_iax::clear_log();
  // 1000 ends up as 960, which is 6 * 160; the next multiple, 1120, would not fit. The 2020
  // samples then give two frames and leave 100.
  EXPECT_EQ(0, voip_set_min_outgoing_framesize(1000));
  fake_audio::capture_tone(2 * 960 + 100, 8000);
  pass();
  // The frame size is a global setting that SetUp does not touch, so it is put back for the tests
  // that follow.
  EXPECT_EQ(0, voip_set_min_outgoing_framesize(160));
  EXPECT_THAT(fake_iax::find("Voice"), ElementsAre("Voice s1 fmt=4 len=960 samples=960",
                                                   "Voice s1 fmt=4 len=960 samples=960"));
  EXPECT_EQ(100u, fake_audio::state().capture.size());
}

// Muting silences what the peer hears, set before the call or during it.
TEST_F(Engine, MutedCaptureIsSentAsSilence) {
  // Returns false when nothing was sent, so that a missing frame cannot pass for silence.
  const auto sent_silence = [] {
    bool any = false;
    for (const std::vector<unsigned char> &frame : fake_iax::voice_payloads())
      for (unsigned char b : frame) {
        any = true;
        if (b != 0xFF && b != 0x7F) return false;  // mu-law of +0 and -0
      }
    return any;
  };
  voip_set_input_muted(1);
  voip_set_formats(IAX_FORMAT_ULAW, IAX_FORMAT_ULAW);
  voip_place_call(kDial);
  fake_audio::capture_tone(2 * 160, 8000);
  pass();
  EXPECT_EQ(2u, fake_iax::voice_payloads().size());
  EXPECT_TRUE(sent_silence());

  fake_iax::clear_log();
  voip_set_input_muted(0);
  fake_audio::capture_tone(160, 8000);
  pass();
  ASSERT_EQ(1u, fake_iax::voice_payloads().size());
  EXPECT_FALSE(sent_silence());

  fake_iax::clear_log();
  voip_set_input_muted(1);
  fake_audio::capture_tone(160, 8000);
  pass();
  // Muting is a global setting that SetUp does not touch, so it is taken back here.
  voip_set_input_muted(0);
  EXPECT_TRUE(sent_silence());
}

TEST_F(Engine, RingingIncomingCallCapturesNothing) {
  ring_in();
  fake_audio::capture_tone(480, 8000);
  // Set by hand, so that a 0 afterwards proves the pass stopped the driver, not just that it was
  // never started.
  fake_audio::state().running = 1;
  pass();
  EXPECT_EQ(0, fake_audio::state().running);
  EXPECT_THAT(fake_iax::find("Voice"), IsEmpty());
  EXPECT_EQ(480u, fake_audio::state().capture.size());
}

TEST_F(Engine, GsmPayloadOfTwoFramesIsPlayedInTwoHalves) {
  // Two GSM frames of different content, made by the real encoder.
  AudioCodec *enc = codec_gsm_create();
  ASSERT_NE(nullptr, enc);
  int16_t pcm[320];
  for (int i = 0; i < 320; i++) pcm[i] = (int16_t)(i < 160 ? 4000 * ((i / 20) % 2) : -3000 * ((i / 10) % 2));
  uint8_t payload[66];
  int32_t left = 160, room = 33;
  ASSERT_EQ(0, enc->encode(enc, &left, pcm, &room, payload));
  // encode counts both values down, so they are set again for the second half.
  left = 160, room = 33;
  ASSERT_EQ(0, enc->encode(enc, &left, pcm + 160, &room, payload + 33));
  enc->destroy(enc);

  IaxSession *s = ring_in(IAX_FORMAT_GSM);
  voip_answer_call(0);
  IaxEvent *e = fake_iax::push(IAX_EV_VOICE, s);
  fake_iax::set_payload(e, payload, 66);
  pass();
  ASSERT_EQ(2u, fake_audio::state().played.size());
  EXPECT_EQ(160u, fake_audio::state().played[0].size());
  EXPECT_EQ(160u, fake_audio::state().played[1].size());
  // The same two frames decoded on their own, in order.
  AudioCodec *dec = codec_gsm_create();
  int16_t ref[160];
  for (int half = 0; half < 2; half++) {
    int32_t bytes = 33, samples = 160;
    ASSERT_EQ(0, dec->decode(dec, &bytes, payload + 33 * half, &samples, ref));
    EXPECT_EQ(std::vector<int16_t>(ref, ref + 160), fake_audio::state().played[half]) << half;
  }
  dec->destroy(dec);
}

TEST_F(Engine, VoiceForAnUnselectedCallIsDropped) {
  IaxSession *s = place_and_answer();
  voip_select_call(-1);
  unsigned char payload[160] = {0};
  // 160 bytes are a full mu-law frame, so it is dropped for want of a selection and not because it
  // cannot be decoded.
  fake_iax::set_payload(fake_iax::push(IAX_EV_VOICE, s), payload, 160);
  pass();
  EXPECT_THAT(fake_audio::state().played, IsEmpty());
}

TEST_F(Engine, UndecodableVoiceIsReportedAndDropped) {
  IaxSession *s = ring_in(IAX_FORMAT_GSM);
  voip_answer_call(0);
  g_events.clear();
  // A GSM frame takes 33 bytes, so 20 cannot be decoded.
  unsigned char payload[20] = {0};
  fake_iax::set_payload(fake_iax::push(IAX_EV_VOICE, s), payload, 20);
  testing::internal::CaptureStderr();
  pass();
  testing::internal::GetCapturedStderr();
  EXPECT_THAT(texts(), ElementsAre("Bad or incomplete voice packet.  Unable to decode. dropping"));
  EXPECT_THAT(fake_audio::state().played, IsEmpty());
}

TEST_F(Engine, SilenceDecisionAndComfortNoise) {
  struct Case {
    int filters;
    std::vector<std::string> sent;
  } cases[] = {{27 & ~VOIP_FILTER_CN, {}}, {27, {"Cng s1 10"}}};
  for (const Case &c : cases) {
    fake_iax::reset();
    // Starting over frees the slot that the previous case's call still holds, so that this one can
    // be placed.
    voip_initialize(VOIP_AUDIO_SOUNDCARD, 1);
    voip_set_silence_threshold(1.0);
    voip_set_filters(c.filters);
    voip_set_formats(IAX_FORMAT_ULAW, IAX_FORMAT_ULAW);
    voip_place_call(kDial);
    // Let the detector settle on silence, then look at one frame.
    for (int i = 0; i < 50; i++) {
      for (int k = 0; k < 160; k++) fake_audio::state().capture.push_back(0);
      pass();
    }
    fake_iax::clear_log();
    for (int k = 0; k < 160; k++) fake_audio::state().capture.push_back(0);
    pass();
    std::vector<std::string> sent = fake_iax::find("Voice");
    // Both kinds are gathered, so the comparison also shows that no voice goes along with the
    // comfort noise. Without VOIP_FILTER_CN a silent frame sends nothing.
    for (const std::string &l : fake_iax::find("Cng")) sent.push_back(l);
    EXPECT_EQ(c.sent, sent) << c.filters;
  }
  voip_set_silence_threshold(-9e99);
}

TEST_F(Engine, QuietSideReportsMinus99Point9) {
  voip_set_formats(IAX_FORMAT_ULAW, IAX_FORMAT_ULAW);
  voip_place_call(kDial);
  g_events.clear();
  for (int i = 0; i < 20; i++) {
    fake_audio::capture_tone(40, 16000);
    run_for_ms(5);
  }
  // Takes the last report, when the input level has had time to rise. The pointer stays valid
  // because no event is added after the loop.
  const VoipEvent *last = nullptr;
  for (const VoipEvent &e : g_events)
    if (e.type == VOIP_EVENT_LEVELS) last = &e;
  ASSERT_NE(nullptr, last);
  EXPECT_GT(last->ev.levels.input, -40.0f);
  EXPECT_FLOAT_EQ(-99.9f, last->ev.levels.output);
}

// ---- threads ----

// The processing thread starts and stops the driver in its passes, under the engine lock;
// every call of the API that reaches the driver holds the same lock, so a level or sound call
// never meets streams or mixers that a pass is opening or closing.
TEST_F(Engine, TheDriverIsReachedOnlyUnderTheEngineLock) {
  AudioDevice *devices;
  int count, input, output, ring;
  SoundEntry sound = {};
  struct Case {
    const char *operation;
    std::function<void()> call;
  } cases[] = {
      {"selected_devices", [&] { voip_get_audio_devices(&devices, &count, &input, &output, &ring); }},
      {"select_devices", [] { voip_select_audio_devices(0, 0, 0); }},
      {"input_level_get", [] { voip_input_level_get(); }},
      {"output_level_get", [] { voip_output_level_get(); }},
      {"input_level_set", [] { voip_input_level_set(0.5); }},
      {"output_level_set", [] { voip_output_level_set(0.5); }},
      {"play_sound", [&] { voip_play_sound(&sound, 0); }},
      {"stop_sound", [] { voip_stop_sound(1); }},
      {"mic_boost_get", [] { voip_mic_boost_get(); }},
      {"mic_boost_set", [] { voip_mic_boost_set(1); }},
  };
  for (const Case &c : cases) {
    fake_audio::state().controls.clear();
    c.call();
    // Each entry holds the operation and whether the lock was held. Exactly one is expected, so a
    // second, unlocked trip to the driver would show up.
    ASSERT_EQ(1u, fake_audio::state().controls.size()) << c.operation;
    EXPECT_EQ(c.operation, fake_audio::state().controls[0].first);
    EXPECT_TRUE(fake_audio::state().controls[0].second) << c.operation << " ran without the lock";
  }
}

// Call states are read under the lock too: a reader beside an initialisation that replaces
// the slot table never reads the old table or a slot number past the new one (which the
// address sanitizer would report), and sees only the new, free slots.
TEST_F(Engine, CallStateIsNeverReadFromATableBeingReplaced) {
  std::atomic<bool> done{false};
  std::atomic<int> busy{0};
  // Asks for slots 0 to 3 while the table switches between 1 and 4 slots, so that slot numbers
  // past the end come up often.
  std::thread reader([&] {
    while (!done)
      for (int n = 0; n < 4; n++)
        if (voip_call_state(n) != 0) busy++;
  });
  for (int i = 0; i < 2000; i++) voip_initialize(VOIP_AUDIO_SOUNDCARD, i % 2 ? 4 : 1);
  done = true;
  reader.join();
  EXPECT_EQ(0, busy);
}



// The thread's first pass reports the idle levels; stopping waits until the thread has ended.
TEST_F(Engine, ThreadRunsPassesAndStops) {
  // The fake clock moves only by hand, so the thread gets the real one.
  voip_set_clock_source(nullptr);
  voip_select_call(-1);
  g_events.clear();
  ASSERT_EQ(0, voip_start_processing_thread());
  bool passed = false;
  for (int waited = 0; waited < 10000 && !passed; waited += 5) {
    voip_sleep_ms(5);
    // Taken after the sleep and released at the end of each round, so the thread can get the lock
    // and run its passes meanwhile.
    VoipLockGuard guard;
    passed = !g_events.empty();
  }
  // The thread is stopped before the check and before TearDown resets what it uses.
  EXPECT_EQ(0, voip_stop_processing_thread());
  EXPECT_TRUE(passed);
}

}  // namespace
