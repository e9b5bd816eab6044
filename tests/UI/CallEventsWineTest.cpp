// Calls of the real dialer, driven from outside against the test servers: what the window
// shows, what the voice server receives, what reaches the speaker and the web service.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "DialerSession.h"
#include "test_signal.h"

namespace {

using namespace dialer_session;
using namespace ui_driver;

constexpr double kToneHz = 1000;
constexpr size_t kRate = 8000;

class Calls : public ::testing::Test {
 protected:
  void SetUp() override {
    capture_ = test_signal::EnvPath("QUILLORA_CAPTURE_FILE");
    playback_ = test_signal::EnvPath("QUILLORA_PLAYBACK_FILE");
    // A tone as the microphone, long enough for every call of a test.
    ASSERT_TRUE(test_signal::WriteRaw(capture_, test_signal::Tone(kToneHz, 600 * kRate, 8000)));
    ASSERT_TRUE(dialer_.Prepare("calls")) << dialer_.Web().Error();
    dialer_.WritePhoneIni();
    // "Broadband": mu-law, which carries the tone unchanged both ways.
    DWORD broadband = 0;
    RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\CorvaneApp\\AudioDetails", "Connection",
                    REG_DWORD, &broadband, sizeof broadband);
    // Wine traces each media-control command the dialer sends to the Unix standard error,
    // which the test's command line keeps in a file.
    ASSERT_NE(dialer_.Start({"WINEDEBUG=+mci"}), nullptr);
    ASSERT_TRUE(dialer_.SignIn());
  }

  // The log holds the calls (the dial strings' remote names among them), never the PIN.
  void TearDown() override {
    EXPECT_NE(dialer_.LogText().find("Event state"), std::string::npos);
    EXPECT_EQ(dialer_.LogText().find(kPin), std::string::npos);
    EXPECT_EQ(dialer_.PhoneIniText().find(kPin), std::string::npos);
  }

  // The media-control commands Wine traced since the test began, as it writes them
  // (quotes and backslashes escaped).
  std::string MciTrace() const {
    return ReadFileText(test_signal::EnvPath("QUILLORA_WINE_STDERR")).substr(traceStart_);
  }

  size_t PlaybackSamples() const { return test_signal::ReadRaw(playback_).size(); }

  // The last half second of the speaker holds the tone (or, quiet, almost nothing).
  bool SpeakerTail(bool tone) const {
    std::vector<int16_t> s = test_signal::ReadRaw(playback_);
    const size_t n = kRate / 2;
    if (s.size() < n)
      return false;
    const int16_t* tail = s.data() + s.size() - n;
    if (tone)
      return test_signal::ToneShare(tail, n, kToneHz) > 0.8 && test_signal::Rms(tail, n) > 500;
    return test_signal::Rms(tail, n) < 50;
  }

  // Waits until the window is back to idle, noting every status text shown meanwhile (a
  // short one may pass unseen: the balance refresh holds the window for a second).
  bool WaitIdleNoting(std::set<std::string>& seen, DWORD timeoutMs = kWait) {
    return WaitUntil(
        [&] {
          std::string status = Text(dialer_.Item(kStatus));
          seen.insert(status);
          return status.empty() && Enabled(dialer_.Item(kDial));
        },
        timeoutMs);
  }

  static std::string Joined(const std::set<std::string>& seen) {
    std::string all;
    for (const std::string& s : seen)
      all += "[" + s + "]";
    return all;
  }

  // Waits for the UI thread to finish what it is doing (a sent message is answered).
  void Settle() { Text(dialer_.Main()); }

  DialerSession dialer_;
  std::string capture_, playback_;
  size_t traceStart_ = ReadFileText(test_signal::EnvPath("QUILLORA_WINE_STDERR")).size();
};

// The number field reads "6-0-0": the record carries the number that was dialled.
TEST_F(Calls, EchoCallShowsItsProgressBringsTheToneBackAndIsRecordedOnce) {
  std::set<std::string> seen;
  dialer_.Dial("6-0-0");
  ASSERT_TRUE(WaitUntil([&] {
    seen.insert(Text(dialer_.Item(kStatus)));
    return seen.count("Call Accepted") > 0;
  }));
  for (const std::string& s : seen)
    EXPECT_TRUE(s.empty() || s == "Connecting.." || s == "Ringing(Out)" || s == "Call Accepted")
        << s;
  EXPECT_FALSE(Enabled(dialer_.Item(kDial)));
  EXPECT_TRUE(dialer_.WaitText(kCallTime, "00:01"));
  EXPECT_TRUE(WaitUntil([&] { return SpeakerTail(true); })) << "the tone did not come back";
  SaveScreenshot(CaptureWindow(dialer_.Main()), "Calls", "echo-call");

  std::string id = CallIdOf("600");
  ASSERT_FALSE(id.empty());
  PostButtonClick(dialer_.Item(kClear));
  EXPECT_TRUE(dialer_.WaitIdle());
  EXPECT_TRUE(WaitUntil([&] { return HasEvent(CallStatus(id), "HANGUP"); })) << CallStatus(id);

  const std::string row = "<tr><td>600</td>";
  EXPECT_TRUE(WaitUntil([&] { return CallLogPage(dialer_.Web().Base(), kAccount).find(row) !=
                                     std::string::npos; }));

  // A second answered call is not recorded again.
  dialer_.Dial("600");
  ASSERT_TRUE(dialer_.WaitText(kStatus, "Call Accepted"));
  PostButtonClick(dialer_.Item(kClear));
  EXPECT_TRUE(dialer_.WaitIdle());
  Settle();
  std::string page = CallLogPage(dialer_.Web().Base(), kAccount);
  size_t first = page.find(row);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(page.find(row, first + 1), std::string::npos) << page;
}

TEST_F(Calls, RejectedAndBusyNumbersBringTheWindowBackToIdle) {
  const std::set<std::string> allowed = {"", "Connecting..", "Ringing(Out)", "Call Disconnected."};
  for (const char* number : {"602", "605"}) {
    SCOPED_TRACE(number);
    dialer_.Dial(number);
    ASSERT_TRUE(WaitUntil([&] { return !Enabled(dialer_.Item(kDial)); }));
    std::set<std::string> seen;
    EXPECT_TRUE(WaitIdleNoting(seen));
    for (const std::string& s : seen)
      EXPECT_EQ(allowed.count(s), 1u) << Joined(seen);
    EXPECT_EQ(Text(dialer_.Item(kCallTime)), "00:00");
  }
}

// An incoming call rings (the ring file is written, the Dial button's face alternates), is
// answered with voice both ways, and hangs up.
TEST_F(Calls, IncomingCallRingsAndIsAnsweredWithVoiceBothWays) {
  std::string reply = ServerControl("call 1001 5551234 tone");
  ASSERT_EQ(reply.rfind("OK ", 0), 0u) << reply;
  std::string id = reply.substr(3);
  ASSERT_TRUE(dialer_.WaitText(kStatus, "Ringing(In)"));
  EXPECT_TRUE(WaitUntil([] { return FileExists(RingFilePath()); }));
  // The ring file opened by its quoted path, then played over and over.
  EXPECT_TRUE(WaitUntil([&] {
    std::string trace = MciTrace();
    size_t open = trace.find("\"open \\\"");
    return open != std::string::npos &&
           trace.find("temp.mid\\\" type MPEGVideo alias corvane parent ", open) !=
               std::string::npos &&
           trace.find("\"play corvane repeat \"", open) != std::string::npos;
  })) << MciTrace();
  HWND dial = dialer_.Item(kDial);
  EXPECT_TRUE(Enabled(dial));
  Image face = CaptureWindow(dial);
  EXPECT_TRUE(WaitUntil([&] { return CaptureWindow(dial).pixels != face.pixels; }))
      << "the ring faces do not alternate";
  SaveScreenshot(CaptureWindow(dialer_.Main()), "Calls", "ringing");

  PostButtonClick(dial);
  EXPECT_TRUE(dialer_.WaitText(kStatus, "Call Accepted"));
  EXPECT_TRUE(WaitUntil([] { return !FileExists(RingFilePath()); }));
  EXPECT_TRUE(WaitUntil([&] {
    std::string trace = MciTrace();
    return trace.find("\"stop corvane\"") != std::string::npos &&
           trace.find("\"close corvane\"") != std::string::npos;
  })) << MciTrace();
  EXPECT_TRUE(WaitUntil([&] { return HasEvent(CallStatus(id), "ANSWER"); })) << CallStatus(id);
  EXPECT_TRUE(WaitUntil([&] {
    std::string s = CallStatus(id);
    return std::atoi(StatusField(s, "rx_voice").c_str()) > 50 &&
           std::atoi(StatusField(s, "tx_voice").c_str()) > 50;
  })) << CallStatus(id);
  EXPECT_TRUE(WaitUntil([&] { return SpeakerTail(true); })) << "the server's tone is not heard";

  PostButtonClick(dialer_.Item(kClear));
  EXPECT_TRUE(dialer_.WaitIdle());
  EXPECT_TRUE(WaitUntil([&] { return HasEvent(CallStatus(id), "HANGUP"); })) << CallStatus(id);
}

// Rejected calls get REJECT and never ANSWER; a second call right after the first rings with
// an animation of its own, which the first one's stop does not end.
TEST_F(Calls, RejectedIncomingCallsGetRejectOnlyAndEachRingsOnItsOwn) {
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    std::string reply = ServerControl("call 1001 5551234 silent");
    ASSERT_EQ(reply.rfind("OK ", 0), 0u) << reply;
    std::string id = reply.substr(3);
    ASSERT_TRUE(dialer_.WaitText(kStatus, "Ringing(In)"));
    HWND dial = dialer_.Item(kDial);
    Image face = CaptureWindow(dial);
    EXPECT_TRUE(WaitUntil([&] { return CaptureWindow(dial).pixels != face.pixels; }))
        << "the ring faces do not alternate";
    PostButtonClick(dialer_.Item(kClear));
    EXPECT_TRUE(WaitUntil([&] { return HasEvent(CallStatus(id), "REJECT"); })) << CallStatus(id);
    EXPECT_FALSE(HasEvent(CallStatus(id), "ANSWER")) << CallStatus(id);
    EXPECT_TRUE(dialer_.WaitIdle());
    EXPECT_TRUE(WaitUntil([] { return !FileExists(RingFilePath()); }));
  }
}

// Muted before the call and again during it, the echo brings back silence.
TEST_F(Calls, MutedMicrophoneSendsSilenceBeforeAndDuringACall) {
  PostButtonClick(dialer_.Item(kMuteMic));
  dialer_.Dial("600");
  ASSERT_TRUE(dialer_.WaitText(kStatus, "Call Accepted"));
  size_t answeredAt = PlaybackSamples();
  ASSERT_TRUE(WaitUntil([&] { return PlaybackSamples() > answeredAt + 2 * kRate; }));
  EXPECT_TRUE(SpeakerTail(false)) << "muted before the call, yet heard";

  PostButtonClick(dialer_.Item(kMuteMic));
  EXPECT_TRUE(WaitUntil([&] { return SpeakerTail(true); })) << "unmuted, yet silent";
  PostButtonClick(dialer_.Item(kMuteMic));
  EXPECT_TRUE(WaitUntil([&] { return SpeakerTail(false); })) << "muted during the call, yet heard";

  PostButtonClick(dialer_.Item(kClear));
  EXPECT_TRUE(dialer_.WaitIdle());
}

// The server goes quiet mid-call: the engine gives the call up on its own and the window,
// told by nobody else, goes back to idle.
TEST_F(Calls, ServerGoingQuietMidCallBringsTheWindowBackToIdle) {
  dialer_.Dial("600");
  ASSERT_TRUE(dialer_.WaitText(kStatus, "Call Accepted"));
  ASSERT_EQ(ServerControl("faults both 1 0 0").rfind("OK", 0), 0u);
  // The engine pings after ten quiet seconds and gives up after thirty.
  std::set<std::string> seen;
  EXPECT_TRUE(WaitIdleNoting(seen, 4 * kWait));
  for (const std::string& s : seen)
    EXPECT_TRUE(s.empty() || s == "Call Accepted" || s == "Call Disconnected.") << Joined(seen);
  ServerControl("faults both 0 0 0");
}

}  // namespace
