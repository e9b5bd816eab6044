// The stack over loopback against the independent IAX2 test server: registration, calls
// both ways, hang-up from either side, reject, busy, and a call through 20% loss.
// The server's UDP and control ports come from QUILLORA_IAX2_PORT and QUILLORA_IAX2_CONTROL.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "iax2_server_control.h"
#include "iax_internal.h"

namespace {

using iax2_server::Control;
using iax2_server::EnvInt;

// Returns the value after " key=" up to the next space. The leading space keeps a key from
// matching the end of a longer one, and a key that opens the line is not found. In "OK id=7
// state=hungup x=1", key "state" matches at 7, the value starts at 14 and ends at 20. For the last
// field find gives npos and substr stops at the end of the string. A missing key and an empty
// value both give "".
std::string Field(const std::string &status, const std::string &key) {
  size_t at = status.find(" " + key + "=");
  if (at == std::string::npos) return "";
  at += key.size() + 2;
  return status.substr(at, status.find(' ', at) - at);
}

// Each test gets its own object, so events and voice_in start empty, but the server process is
// shared and keeps its state from test to test.
class Iax2Server : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(EnvInt("QUILLORA_IAX2_PORT"), 0) << "run under tools/iax2_server/with_server.py";
    server = "127.0.0.1:" + std::to_string(EnvInt("QUILLORA_IAX2_PORT"));
    IaxShutdown();
    IaxSetDebugPath(nullptr);
    IaxDisableDebug();  // no debug file in the test's folder
    IaxSetOutputHook([](const char *) {});
    IaxSetErrorHook([](const char *) {});
    ASSERT_GT(IaxInit(0), 0);
    // The loss setting lives in the server and would otherwise carry over from an earlier test.
    Control("faults both 0 0 0");
  }
  // Runs after a failed ASSERT too, so tests that stop early still clean up here. Events are freed
  // only here, which keeps every pointer WaitFor returned valid through the test body.
  void TearDown() override {
    Control("faults both 0 0 0");
    Control("hangup");
    for (IaxEvent *e : events) IaxFreeEvent(e);
    IaxShutdown();
  }

  // Polls every 2 ms for up to ms milliseconds; every event is kept. Stops early at
  // the first event of the wanted type for the session (any session when none).
  IaxEvent *WaitFor(int type, int ms, IaxSession *s = nullptr) {
    // Looks only at events polled from now on: one that an earlier call already stored is not
    // found again, so tests must wait in the order events arrive, or use Count. A match returns at
    // once and leaves later events queued for the next call.
    int64_t end = plat_monotonic_us() + (int64_t)ms * 1000;
    while (plat_monotonic_us() < end) {
      IaxEvent *e;
      while ((e = IaxGetEvent(0)) != nullptr) {
        events.push_back(e);
        OnEvent(e);
        if (e->etype == type && (!s || e->session == s)) return e;
      }
      plat_sleep_ms(2);
    }
    return nullptr;
  }
  virtual void OnEvent(IaxEvent *e) {
    if (e->etype == IAX_EV_VOICE) voice_in++;
  }
  // Sees only what WaitFor has polled so far, so a count of zero means something only after a
  // wait.
  int Count(int type) const {
    int n = 0;
    for (IaxEvent *e : events) n += e->etype == type;
    return n;
  }
  // Sends 20 ms mu-law frames for ms milliseconds while polling.
  void Talk(IaxSession *s, int ms) {
    unsigned char frame[160];
    // 0xff is silence in mu-law; 160 bytes are 160 samples, 20 ms at 8 kHz.
    memset(frame, 0xff, sizeof(frame));
    for (int t = 0; t < ms; t += 20) {
      IaxSendVoice(s, IAX_FORMAT_ULAW, frame, sizeof(frame), 160);
      // Type -100 is there to match nothing, so the wait runs its full 20 ms, paces the frames and
      // collects what comes back. Talk(s, 1000) thus sends 50 frames.
      WaitFor(-100, 20);
    }
  }
  IaxSession *PlaceCall(const std::string &number, const char *pin = "1234") {
    IaxSession *s = IaxCreateSession();
    std::string dial = std::string("1001:") + pin + "@" + server + "/" + number;
    // A failure here is recorded but does not stop the test; the session is returned either way.
    EXPECT_GT(IaxCall(s, "1001", "e2e", dial.c_str(), nullptr, 0, IAX_FORMAT_ULAW,
                      IAX_FORMAT_ULAW | IAX_FORMAT_G729A),
              0);
    return s;
  }
  // The session is gone from the stack once the peer acknowledged our final frame.
  bool FreedWithin(IaxSession *s, int ms) {
    // Polling goes on between the checks so that incoming frames are still taken in. Once this
    // returns true, s is a stale pointer and must not be used for further calls.
    int64_t end = plat_monotonic_us() + (int64_t)ms * 1000;
    while (plat_monotonic_us() < end) {
      WaitFor(-100, 10);
      if (!IaxSessionInList(s)) return true;
    }
    return false;
  }
  std::string CallStatus(const std::string &number) {
    // The newest call of that number.
    std::string all = Control("status");
    // Items are split at commas and start with "id:number:". The last match wins, so
    // "3:600:a,5:604:b,7:600:c" gives id 7 for "600". The colons on both sides keep "600" from
    // matching "1600".
    std::string calls = Field(all, "calls");
    std::string id;
    size_t pos = 0;
    while (pos < calls.size()) {
      size_t end = calls.find(',', pos);
      std::string item = calls.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      if (item.find(":" + number + ":") != std::string::npos) id = item.substr(0, item.find(':'));
      if (end == std::string::npos) break;
      pos = end + 1;
    }
    // With no such call the result is empty, so each Field taken from it is empty and the
    // comparisons fail.
    return id.empty() ? "" : Control("status " + id);
  }

  std::string server;
  std::vector<IaxEvent *> events;
  int voice_in = 0;
};

TEST_F(Iax2Server, RegistrationIsAcceptedWithTheRightPin) {
  IaxSession *s = IaxCreateSession();
  ASSERT_GT(IaxRegister(s, server.c_str(), "1001", "1234", 300), 0);
  IaxEvent *e = WaitFor(IAX_EV_REGACK, 5000, s);
  ASSERT_NE(nullptr, e) << "no REGACK";
  EXPECT_EQ(0, Count(IAX_EV_REGREJ));
  EXPECT_NE(std::string::npos, Control("status").find("1001@127.0.0.1"));
  IaxDestroySession(s);
}

TEST_F(Iax2Server, RegistrationIsRejectedWithAWrongPinOrUnknownAccount) {
  IaxSession *wrong = IaxCreateSession();
  IaxRegister(wrong, server.c_str(), "1001", "9999", 300);
  EXPECT_NE(nullptr, WaitFor(IAX_EV_REGREJ, 5000, wrong));
  IaxSession *unknown = IaxCreateSession();
  IaxRegister(unknown, server.c_str(), "4242", "1234", 300);
  EXPECT_NE(nullptr, WaitFor(IAX_EV_REGREJ, 5000, unknown));
  // Covers both attempts, since events keeps everything polled since the test began.
  EXPECT_EQ(0, Count(IAX_EV_REGACK));
}

TEST_F(Iax2Server, ASilentServerGivesNoRegistrationReply) {
  // The 75-second give-up itself is shown on the fake clock in the unit tests.
  IaxSession *s = IaxCreateSession();
  IaxRegister(s, server.c_str(), "1003", "1234", 300);
  // Here the wait is meant to run out; the counts below rely on its three seconds of polling.
  EXPECT_EQ(nullptr, WaitFor(IAX_EV_REGACK, 3000, s));
  EXPECT_EQ(0, Count(IAX_EV_REGREJ));
  EXPECT_EQ(0, Count(IAX_EV_TIMEOUT));
  IaxDestroySession(s);
}

TEST_F(Iax2Server, AnEchoCallCarriesVoiceBothWaysAndOurHangupIsAcknowledged) {
  IaxSession *s = PlaceCall("600");
  // ACCEPT has to be awaited before ANSWER, because a wait for ANSWER would store it and pass it
  // by.
  IaxEvent *accept = WaitFor(IAX_EV_ACCEPT, 5000, s);
  ASSERT_NE(nullptr, accept) << "no ACCEPT";
  EXPECT_EQ((uint32_t)IAX_FORMAT_ULAW, accept->ies.format);
  ASSERT_NE(nullptr, WaitFor(IAX_EV_ANSWER, 5000, s));
  Talk(s, 1000);
  // Gives the last echoed frames time to arrive before they are counted.
  WaitFor(-100, 300);
  EXPECT_GE(voice_in, 40);  // nearly every one of the 50 frames came back
  ASSERT_GT(IaxHangup(s, "Dumped Call"), 0);
  EXPECT_TRUE(FreedWithin(s, 3000)) << "the server did not acknowledge our HANGUP";
  std::string st = CallStatus("600");
  EXPECT_EQ("hungup", Field(st, "state")) << st;
  EXPECT_EQ("peer", Field(st, "ended_by")) << st;
  // A missing field becomes 0 through atoi and fails the check. 45 of the 50 frames sent are
  // enough.
  EXPECT_GE(atoi(Field(st, "rx_voice").c_str()), 45) << st;
}

TEST_F(Iax2Server, TheServerHangsUp) {
  IaxSession *s = PlaceCall("604");
  ASSERT_NE(nullptr, WaitFor(IAX_EV_ANSWER, 5000, s));
  IaxEvent *e = WaitFor(IAX_EV_HANGUP, 10000, s);
  ASSERT_NE(nullptr, e);
  // The session has already left the stack when its HANGUP event is handed out, so s is only
  // looked up here.
  EXPECT_FALSE(IaxSessionInList(s));
}

TEST_F(Iax2Server, RejectAndBusyReachUs) {
  IaxSession *rej = PlaceCall("602");
  IaxEvent *e = WaitFor(IAX_EV_REJECT, 5000, rej);
  ASSERT_NE(nullptr, e);
  EXPECT_STREQ("Call rejected", e->ies.cause);

  IaxSession *busy = PlaceCall("605");
  EXPECT_NE(nullptr, WaitFor(IAX_EV_BUSY, 5000, busy));
  EXPECT_NE(nullptr, WaitFor(IAX_EV_HANGUP, 10000, busy));

  // The same extension as the echo call but with a wrong pin: the cause text tells this refusal
  // from the one by 602.
  IaxSession *nopin = PlaceCall("600", "0000");
  e = WaitFor(IAX_EV_REJECT, 5000, nopin);
  ASSERT_NE(nullptr, e);
  EXPECT_STREQ("No authority found", e->ies.cause);
}

TEST_F(Iax2Server, AnIncomingCallIsAnsweredThenHungUpByTheServer) {
  // The server has to know where 1001 is before it can call it. Destroying the local session
  // afterwards does not stop the call from arriving.
  IaxSession *reg = IaxCreateSession();
  IaxRegister(reg, server.c_str(), "1001", "1234", 300);
  ASSERT_NE(nullptr, WaitFor(IAX_EV_REGACK, 5000, reg));
  IaxDestroySession(reg);
  std::string id = Control("call 1001 5550100 echo");
  ASSERT_EQ(0u, id.find("OK ")) << id;
  // Drops "OK " to leave the bare call id for the later commands.
  id = id.substr(3);
  // No session is given because the stack creates it for the incoming call; the event brings it.
  IaxEvent *e = WaitFor(IAX_EV_NEW, 5000);
  ASSERT_NE(nullptr, e);
  IaxSession *s = e->session;
  EXPECT_STREQ("5550100", e->ies.calling_number);
  // Takes ULAW if the offer's bits include it, otherwise passes the offered value on unchanged.
  int format = (e->ies.format & IAX_FORMAT_ULAW) ? (int)IAX_FORMAT_ULAW : (int)e->ies.format;
  IaxAccept(s, format);
  IaxSendRinging(s);
  WaitFor(-100, 200);
  IaxAnswer(s);
  Talk(s, 400);
  // Asked before the hangup command, while the call is still up.
  std::string st = Control("status " + id);
  EXPECT_EQ("answered", Field(st, "state")) << st;
  EXPECT_EQ("OK", Control("hangup " + id).substr(0, 2));
  EXPECT_NE(nullptr, WaitFor(IAX_EV_HANGUP, 5000, s));
}

TEST_F(Iax2Server, AnIncomingCallCanBeRejected) {
  IaxSession *reg = IaxCreateSession();
  IaxRegister(reg, server.c_str(), "1001", "1234", 300);
  ASSERT_NE(nullptr, WaitFor(IAX_EV_REGACK, 5000, reg));
  IaxDestroySession(reg);
  std::string id = Control("call 1001 5550101");
  ASSERT_EQ(0u, id.find("OK ")) << id;
  IaxEvent *e = WaitFor(IAX_EV_NEW, 5000);
  ASSERT_NE(nullptr, e);
  IaxSession *s = e->session;
  IaxReject(s, "Call rejected manually.");
  // Waiting for the acknowledgement first means the server has handled the reject when its status
  // is read.
  EXPECT_TRUE(FreedWithin(s, 3000));
  std::string st = Control("status " + id.substr(3));
  EXPECT_EQ("rejected", Field(st, "state")) << st;
}

TEST_F(Iax2Server, ACallSurvivesTwentyPercentLossBothWays) {
  // Set before the call so that its setup meets the loss too. Without the ASSERT the test could
  // pass on a clean link.
  ASSERT_EQ("OK", Control("faults both 0.2 0 0").substr(0, 2));
  IaxSession *s = PlaceCall("600");
  ASSERT_NE(nullptr, WaitFor(IAX_EV_ANSWER, 20000, s)) << "no ANSWER through the loss";
  // How much voice returns is not checked here; the test is about setup and hang-up getting
  // through.
  Talk(s, 1000);
  ASSERT_GT(IaxHangup(s, nullptr), 0);
  // Retransmission waits grow (60, 240, 960, 3840 ms...): a lost HANGUP or ACK still
  // gets through well within this.
  EXPECT_TRUE(FreedWithin(s, 30000)) << "our HANGUP was never acknowledged";
  Control("faults both 0 0 0");
  std::string st = CallStatus("600");
  EXPECT_EQ("hungup", Field(st, "state")) << st;
}

}  // namespace
