// Calls of the real dialer, driven from outside against the test servers: what the window
// shows, what the voice server receives, what reaches the speaker and the web service.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "DialerSession.h"
#include "test_signal.h"
#include "whole_file.h"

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
    MessageBoxSeen box;
    ASSERT_TRUE(dialer_.SignIn())
        << "message box: " << (dialer_.WaitMessageBox(box, 1000) ? box.text : "none");
  }

  // The log holds the calls (the dial strings' remote names among them), never the PIN.
  void TearDown() override {
    if (HasFailure())
      return;  // the dialer may be anywhere after a failure: one report is enough
    EXPECT_TRUE(WaitUntil([&] { return dialer_.LogText().find("Event state") != std::string::npos; }))
        << "the log holds no call event; it holds:\n" << dialer_.LogText().substr(0, 3000);
    EXPECT_FALSE(ShowsNumber(dialer_.LogText(), kPin));
    ASSERT_TRUE(whole_file::Exists(dialer_.PhoneIniPath()));
    EXPECT_FALSE(ShowsNumber(dialer_.PhoneIniText(), kPin));
  }

  // The media-control commands Wine traced since the test began, as it writes them
  // (quotes and backslashes escaped).
  std::string MciTrace() const {
    return WineStderrText().substr(traceStart_);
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

  // Nothing but quiet on the speaker between two sample counts, judged half a second at a time.
  bool QuietBetween(size_t from, size_t to) const {
    std::vector<int16_t> s = test_signal::ReadRaw(playback_);
    const size_t n = kRate / 2;
    if (s.size() < to)
      return false;
    for (size_t at = from; at + n <= to; at += n)
      if (test_signal::Rms(s.data() + at, n) >= 50)
        return false;
    return true;
  }

  // The server's count of voice frames it sent on a call.
  static int ServerSent(const std::string& id) {
    return std::atoi(StatusField(CallStatus(id), "tx_voice").c_str());
  }

  // The state holds throughout ms: only for what must not happen, over the time in which the
  // dialer would have done it.
  static bool HoldsFor(const std::function<bool()>& state, DWORD ms) {
    return !WaitUntil([&] { return !state(); }, ms);
  }

  // The ringing Dial button shows another face within the blink; both faces are real reads
  // (an unreadable window gives an empty image, which proves nothing).
  static bool RingFaceChanges(HWND dial) {
    Image face, next;
    return WaitCapture(dial, false, nullptr, face) &&
           WaitCapture(dial, false, [&](const Image& i) { return i.pixels != face.pixels; }, next);
  }

  // A settled picture of the main window's item, kept as a screenshot.
  Image Face(int id, const std::string& name) {
    Image face = CaptureWindow(dialer_.Item(id));
    SaveScreenshot(face, "Calls", name);
    return face;
  }

  // Waits until the window is back to idle, noting every status text shown meanwhile (a
  // short one may pass unseen: the balance refresh holds the window for a second).
  bool WaitIdleNoting(std::set<std::string>& seen, DWORD timeoutMs = kWait) {
    return WaitUntil(
        [&] {
          std::string status = Text(dialer_.Item(IDC_STATUS));
          seen.insert(status);
          return status.empty() && Enabled(dialer_.Item(IDC_DIAL));
        },
        timeoutMs);
  }

  static std::string Joined(const std::set<std::string>& seen) {
    std::string all;
    for (const std::string& s : seen)
      all += "[" + s + "]";
    return all;
  }

  // The log's lines holding the piece, as the dialer ended them ("\r\n").
  std::vector<std::string> LogLinesWith(const std::string& piece) const {
    std::vector<std::string> found;
    const std::string log = dialer_.LogText();
    for (size_t at = 0; at < log.size();) {
      size_t end = log.find('\n', at);
      if (end == std::string::npos)
        end = log.size();
      std::string line = log.substr(at, end - at);
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      if (line.find(piece) != std::string::npos)
        found.push_back(line);
      at = end + 1;
    }
    return found;
  }

  static std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
      hex += kDigits[c >> 4];
      hex += kDigits[c & 15];
    }
    return hex;
  }

  DialerSession dialer_;
  std::string capture_, playback_;
  size_t traceStart_ = WineStderrText().size();
};

// The number field reads "6-0-0": the record carries the number that was dialled.
TEST_F(Calls, EchoCallShowsItsProgressBringsTheToneBackAndIsRecordedOnce) {
  std::set<std::string> seen;
  ASSERT_TRUE(dialer_.Dial("6-0-0"));
  ASSERT_TRUE(WaitUntil([&] {
    seen.insert(Text(dialer_.Item(IDC_STATUS)));
    return seen.count("Call Accepted") > 0;
  }));
  for (const std::string& s : seen)
    EXPECT_TRUE(s.empty() || s == "Connecting.." || s == "Ringing(Out)" || s == "Call Accepted")
        << s;
  EXPECT_FALSE(Enabled(dialer_.Item(IDC_DIAL)));
  EXPECT_TRUE(dialer_.WaitText(IDC_CALL_TIME, "00:01"));
  EXPECT_TRUE(WaitUntil([&] { return SpeakerTail(true); })) << "the tone did not come back";
  SaveScreenshot(CaptureWindow(dialer_.Main()), "Calls", "echo-call");

  std::string id = CallIdOf("600");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(dialer_.Click(IDC_CLEAR));
  EXPECT_TRUE(dialer_.WaitIdle());
  EXPECT_TRUE(WaitUntil([&] { return HasEvent(CallStatus(id), "HANGUP"); })) << CallStatus(id);

  const std::string row = "<tr><td>600</td>";
  EXPECT_TRUE(WaitUntil([&] { return CallLogPage(dialer_.Web().Base(), kAccount).find(row) !=
                                     std::string::npos; }));

  // A second answered call is not recorded again.
  ASSERT_TRUE(dialer_.Dial("600"));
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
  ASSERT_TRUE(dialer_.Click(IDC_CLEAR));
  EXPECT_TRUE(dialer_.WaitIdle());
  // The call's record goes out with the balance refresh the hang-up posted: past the barrier.
  ASSERT_TRUE(Barrier(dialer_.Item(IDC_NUMBER)));
  std::string page = CallLogPage(dialer_.Web().Base(), kAccount);
  size_t first = page.find(row);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(page.find(row, first + 1), std::string::npos) << page;
}

// Each goes back to idle. The window tells them apart: the busy number was accepted and rang
// out first; the server gives each its cause. ("Call Disconnected." shows for a second, while
// the balance refresh may hold the window: it can pass unseen.)
TEST_F(Calls, RejectedAndBusyNumbersBringTheWindowBackToIdle) {
  const std::set<std::string> allowed = {"", "Connecting..", "Ringing(Out)", "Call Disconnected."};
  struct {
    const char* number;
    bool ringsOut;
    const char* cause;
  } cases[] = {{"602", false, "Call%20rejected"}, {"605", true, "User%20busy"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    ASSERT_TRUE(dialer_.Dial(c.number));
    std::set<std::string> seen;
    EXPECT_TRUE(WaitIdleNoting(seen));
    EXPECT_GT(seen.size(), 1u) << "nothing but an empty status was seen";
    EXPECT_EQ(seen.count("Ringing(Out)"), c.ringsOut ? 1u : 0u) << Joined(seen);
    for (const std::string& s : seen)
      EXPECT_EQ(allowed.count(s), 1u) << Joined(seen);
    EXPECT_EQ(Text(dialer_.Item(IDC_CALL_TIME)), "00:00");
    const std::string id = CallIdOf(c.number);
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(StatusField(CallStatus(id), "cause"), c.cause) << CallStatus(id);
  }
}

// An incoming call rings (the ring file is written, the Dial button's face alternates), is
// answered with voice both ways, and hangs up.
TEST_F(Calls, IncomingCallRingsAndIsAnsweredWithVoiceBothWays) {
  std::string reply = ServerControl("call 1001 5551234 tone");
  ASSERT_EQ(reply.rfind("OK ", 0), 0u) << reply;
  std::string id = reply.substr(3);
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Ringing(In)"));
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
  HWND dial = dialer_.Item(IDC_DIAL);
  EXPECT_TRUE(Enabled(dial));
  EXPECT_TRUE(RingFaceChanges(dial)) << "the ring faces do not alternate";
  SaveScreenshot(CaptureWindow(dialer_.Main()), "Calls", "ringing");

  ASSERT_TRUE(Click(dial));
  EXPECT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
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

  ASSERT_TRUE(dialer_.Click(IDC_CLEAR));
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
    ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Ringing(In)"));
    HWND dial = dialer_.Item(IDC_DIAL);
    EXPECT_TRUE(RingFaceChanges(dial)) << "the ring faces do not alternate";
    ASSERT_TRUE(dialer_.Click(IDC_CLEAR));
    EXPECT_TRUE(WaitUntil([&] { return HasEvent(CallStatus(id), "REJECT"); })) << CallStatus(id);
    EXPECT_FALSE(HasEvent(CallStatus(id), "ANSWER")) << CallStatus(id);
    EXPECT_TRUE(dialer_.WaitIdle());
    EXPECT_TRUE(WaitUntil([] { return !FileExists(RingFilePath()); }));
  }
}

// Muted before the call and again during it, the echo brings back silence. The muted
// stretch judged is longer than the echo takes to come back once unmuted.
TEST_F(Calls, MutedMicrophoneSendsSilenceBeforeAndDuringACall) {
  ASSERT_TRUE(dialer_.Click(IDC_MUTE_MIC));
  ASSERT_TRUE(dialer_.Dial("600"));
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
  const size_t answeredAt = PlaybackSamples();
  ASSERT_TRUE(WaitUntil([&] { return PlaybackSamples() > answeredAt + 2 * kRate; }));
  const size_t unmutedAt = PlaybackSamples();
  EXPECT_TRUE(QuietBetween(answeredAt, unmutedAt)) << "muted before the call, yet heard";

  ASSERT_TRUE(dialer_.Click(IDC_MUTE_MIC));
  EXPECT_TRUE(WaitUntil([&] { return SpeakerTail(true); })) << "unmuted, yet silent";
  EXPECT_LT(PlaybackSamples() - unmutedAt, unmutedAt - answeredAt)
      << "the echo came back later than the muted stretch lasted: its silence proves nothing";
  ASSERT_TRUE(dialer_.Click(IDC_MUTE_MIC));
  EXPECT_TRUE(WaitUntil([&] { return SpeakerTail(false); })) << "muted during the call, yet heard";

  ASSERT_TRUE(dialer_.Click(IDC_CLEAR));
  EXPECT_TRUE(dialer_.WaitIdle());
}

// The server goes quiet mid-call: the engine gives the call up on its own and the window,
// told by nobody else, goes back to idle.
TEST_F(Calls, ServerGoingQuietMidCallBringsTheWindowBackToIdle) {
  ASSERT_TRUE(dialer_.Dial("600"));
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
  ASSERT_EQ(ServerControl("faults both 1 0 0").rfind("OK", 0), 0u);
  // The engine pings after ten quiet seconds and gives up after thirty.
  std::set<std::string> seen;
  EXPECT_TRUE(WaitIdleNoting(seen, 4 * kWait));
  for (const std::string& s : seen)
    EXPECT_TRUE(s.empty() || s == "Call Accepted" || s == "Call Disconnected." ||
                s == "Disconnecting")
        << Joined(seen);
  ServerControl("faults both 0 0 0");
}

// With nothing going on, Clear empties the number field. The Clear button reads Clear when
// idle and Hangup in a call; after the hang-up the call time is back at 00:00 and its timer
// stopped.
TEST_F(Calls, ClearLookAndTheCallTimerAroundACall) {
  ASSERT_TRUE(ReplaceText(dialer_.Item(IDC_NUMBER), "5551234"));
  ASSERT_TRUE(dialer_.WaitText(IDC_NUMBER, "5551234"));
  ASSERT_TRUE(dialer_.Click(IDC_CLEAR));
  EXPECT_TRUE(dialer_.WaitText(IDC_NUMBER, ""));
  EXPECT_EQ(Text(dialer_.Item(IDC_STATUS)), "");

  const Image clearIdle = Face(IDC_CLEAR, "clear-idle");
  const Image dialIdle = Face(IDC_DIAL, "dial-idle");
  ASSERT_TRUE(dialer_.Dial("600"));
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
  ASSERT_TRUE(dialer_.WaitText(IDC_CALL_TIME, "00:01"));
  const Image clearInCall = Face(IDC_CLEAR, "clear-hangup");
  EXPECT_NE(clearInCall.pixels, clearIdle.pixels) << "no Hangup look in a call";
  EXPECT_NE(Face(IDC_DIAL, "dial-in-call").pixels, dialIdle.pixels) << "Dial not disabled";

  ASSERT_TRUE(dialer_.Click(IDC_CLEAR));
  EXPECT_TRUE(dialer_.WaitIdle());
  EXPECT_TRUE(dialer_.WaitText(IDC_CALL_TIME, "00:00"));
  // A timer left running would show 00:01 again at its next tick.
  EXPECT_TRUE(HoldsFor([&] { return Text(dialer_.Item(IDC_CALL_TIME)) == "00:00"; }, 2500))
      << "the call timer still runs after the hang-up";
  EXPECT_EQ(Face(IDC_CLEAR, "clear-after").pixels, clearIdle.pixels) << "no Clear look after";
}

// Speaker mute in a call stops the playout, with the server's frames as the clock; unmuting
// brings the far end back.
TEST_F(Calls, SpeakerMuteInACallStopsThePlayoutAndUnmuteRestoresIt) {
  ASSERT_TRUE(dialer_.Dial("601"));
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
  const std::string id = CallIdOf("601");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(WaitUntil([&] { return SpeakerTail(true); })) << "the server's tone is not heard";

  ASSERT_TRUE(dialer_.Click(IDC_MUTE_SPEAKER));
  ASSERT_TRUE(WaitUntil([&] { return CheckState(dialer_.Item(IDC_MUTE_SPEAKER)) == BST_CHECKED; }));
  // What was already on its way to the sound card may still play: a quarter of a second.
  const size_t mutedAt = PlaybackSamples() + kRate / 4;
  const int sent = ServerSent(id);
  ASSERT_TRUE(WaitUntil([&] { return ServerSent(id) >= sent + 100; }))
      << "the server stopped sending";  // two seconds of 20-ms frames
  const size_t now = PlaybackSamples();
  EXPECT_TRUE(now <= mutedAt || QuietBetween(mutedAt, now)) << "muted, yet the far end plays";

  ASSERT_TRUE(dialer_.Click(IDC_MUTE_SPEAKER));
  EXPECT_TRUE(WaitUntil([&] { return CheckState(dialer_.Item(IDC_MUTE_SPEAKER)) == BST_UNCHECKED; }));
  EXPECT_TRUE(WaitUntil([&] { return SpeakerTail(true); })) << "unmuted, yet silent";

  ASSERT_TRUE(dialer_.Click(IDC_CLEAR));
  EXPECT_TRUE(dialer_.WaitIdle());
}

// The far end hangs up an answered call: "Call Disconnected.", and a second later the window
// is idle again. A call begun within that second (Enter in the number field presses Dial)
// keeps its status, buttons and timer when that second ends.
TEST_F(Calls, RemoteHangUpResetsASecondLaterButNotACallBegunMeanwhile) {
  const Image dialIdle = Face(IDC_DIAL, "dial-idle");
  bool begunWithin = false;
  for (int attempt = 0; attempt < 3 && !begunWithin; ++attempt) {
    SCOPED_TRACE(attempt);
    std::string reply = ServerControl("call 1001 5551234 tone");
    ASSERT_EQ(reply.rfind("OK ", 0), 0u) << reply;
    const std::string id = reply.substr(3);
    ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Ringing(In)"));
    ASSERT_TRUE(dialer_.Click(IDC_DIAL));
    ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
    // The ring animation has stopped: the Dial button shows its disabled face and keeps it.
    const Image dialAnswered = Face(IDC_DIAL, "dial-answered");
    EXPECT_FALSE(Enabled(dialer_.Item(IDC_DIAL)));
    EXPECT_TRUE(HoldsFor([&] { return CaptureWindow(dialer_.Item(IDC_DIAL)).pixels ==
                                      dialAnswered.pixels; }, 2500))
        << "the ring animation goes on after the answer";
    // Typed during the call (its digits go as tones), dialled after it.
    ASSERT_TRUE(ReplaceText(dialer_.Item(IDC_NUMBER), "600"));

    ASSERT_EQ(ServerControl("hangup " + id).rfind("OK", 0), 0u);
    ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Disconnected."));
    ASSERT_TRUE(PressKey(dialer_.Item(IDC_NUMBER), VK_RETURN));
    std::set<std::string> seen;
    ASSERT_TRUE(WaitUntil([&] {
      const std::string status = Text(dialer_.Item(IDC_STATUS));
      seen.insert(status);
      return status == "Call Accepted";
    })) << Joined(seen);
    // Idle in between: the Enter came after the second (a slow machine), so try again.
    begunWithin = seen.count("") == 0;
    ASSERT_TRUE(dialer_.WaitText(IDC_CALL_TIME, "00:01")) << "the new call lost its timer";
    EXPECT_EQ(Text(dialer_.Item(IDC_STATUS)), "Call Accepted");
    EXPECT_FALSE(Enabled(dialer_.Item(IDC_DIAL)));
    ASSERT_TRUE(dialer_.Click(IDC_CLEAR));
    EXPECT_TRUE(dialer_.WaitIdle());
  }
  EXPECT_TRUE(begunWithin) << "no call was begun within the second in three tries";

  // Without a new call, the second ends in idle: status emptied, Dial enabled again.
  std::string reply = ServerControl("call 1001 5551234 silent");
  ASSERT_EQ(reply.rfind("OK ", 0), 0u) << reply;
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Ringing(In)"));
  ASSERT_TRUE(dialer_.Click(IDC_DIAL));
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
  ASSERT_EQ(ServerControl("hangup " + reply.substr(3)).rfind("OK", 0), 0u);
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Disconnected."));
  EXPECT_TRUE(dialer_.WaitIdle());
  Image face;
  EXPECT_TRUE(WaitCapture(dialer_.Item(IDC_DIAL), false,
                          [&](const Image& i) { return i.pixels == dialIdle.pixels; }, face))
      << "the Dial button does not look idle again";
}

// A peer's TEXT frame and a caller's name are outside text: with a line break and a
// made-up line head in them, they stay inside the dialer's own log line, escaped.
TEST_F(Calls, PeerTextAndCallerNameCannotForgeALogLine) {
  const std::string head = "00:00:00(0),thr 0x00000000 : forged";
  struct {
    const char* what;
    std::string outside;  // what the server sends
    std::string logged;   // the dialer's line holds it so
    std::function<bool(const std::string&)> carry;  // a call carrying the text in hex
  } cases[] = {
      {"text frame", "hi\r\n" + head + " text", "Soft Phone: STATUS hi\\r\\n" + head + " text.",
       [&](const std::string& hex) {
         if (!dialer_.Dial("600") || !dialer_.WaitText(IDC_STATUS, "Call Accepted"))
           return false;
         return ServerControl("text " + CallIdOf("600") + " " + hex) == "OK";
       }},
      {"caller's name", "Eve\r\n" + head + " name", ", Eve\\r\\n" + head + " name, ",
       [&](const std::string& hex) {
         return ServerControl("call 1001 5551234 silent " + hex).rfind("OK ", 0) == 0 &&
                dialer_.WaitText(IDC_STATUS, "Ringing(In)");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string marker = c.outside.substr(c.outside.find("forged"));
    ASSERT_TRUE(c.carry(Hex(c.outside)));
    EXPECT_TRUE(WaitUntil([&] { return !LogLinesWith(marker).empty(); })) << dialer_.LogText();
    ASSERT_TRUE(dialer_.Click(IDC_CLEAR));
    EXPECT_TRUE(dialer_.WaitIdle());
    const std::vector<std::string> lines = LogLinesWith(marker);
    ASSERT_EQ(lines.size(), 1u) << dialer_.LogText();
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
  }
  for (const std::string& line : LogLinesWith(head))
    EXPECT_NE(line.rfind(head, 0), 0u) << "a forged line: " << line;
}

}  // namespace
