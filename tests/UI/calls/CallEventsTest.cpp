#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "AppState.h"
#include "CallEvents.h"
#include "CallView.h"
#include "FakeCallEngine.h"

namespace {
constexpr int kRinging = VOIP_CALL_ACTIVE | VOIP_CALL_RINGING;
constexpr DWORD kWaitMs = 30000;

VoipEvent StateEvent(int state) {
  VoipEvent e{};
  e.type = VOIP_EVENT_STATE;
  e.ev.state.callNo = 0;
  e.ev.state.state = state;
  return e;
}

bool WaitFor(const std::function<bool()>& done) {
  for (DWORD waited = 0; !done(); waited += 10) {
    if (waited >= kWaitMs)
      return false;
    Sleep(10);
  }
  return true;
}

// Notes what reaches the window, and from which thread.
class RecordingView final : public NoCallView {
public:
  std::atomic<int> faces{0};
  std::atomic<int> lastFace{0};
  std::atomic<bool> faceOnViewThread{false};
  bool ringStarted = false;

  void StartRing() override { ringStarted = true; }
  bool OnViewThread() const override { return GetCurrentThreadId() == m_thread; }
  void RedrawRingFace() override {
    if (OnViewThread())
      faceOnViewThread = true;
    lastFace = g_nRingFrame.load();
    ++faces;
  }

private:
  DWORD m_thread = GetCurrentThreadId();
};

class CallEvents : public testing::Test {
protected:
  void SetUp() override { NoCall(); }
  static void NoCall() {
    ResetFakeCallEngine();
    g_bLoggedOut = 0;
    g_bIncoming = false;
    g_bInCall = false;
  }
  void TearDown() override {
    StopRingAnimation();
    AttachCallView(nullptr);
  }
};
}  // namespace

// Before the main window attaches its view the events wait; what runs meanwhile keeps the
// call state and reaches the engine, and reaches for no window.
TEST_F(CallEvents, WithoutAViewTheCallGoesOnAndNothingIsShown) {
  struct Case {
    void (*command)();
    std::vector<std::string> journal;
  } cases[] = {
      {AcceptIncomingCall, {"voip_answer_call(0)", "voip_select_call(0)"}},
      {RejectIncomingCall, {"voip_reject_selected_call"}},
  };
  for (const Case& c : cases) {
    NoCall();
    IaxEventCallback(StateEvent(kRinging));
    EXPECT_FALSE(g_bIncoming) << "delivered with no window to show it";
    DeliverCallEvents();
    EXPECT_TRUE(g_bIncoming);
    c.command();
    EXPECT_EQ(EngineJournal(), c.journal);
    StopRingAnimation();
  }
}

// The ring animation runs on a thread of its own: it shows each face through the view, to
// be drawn on the window's thread, and the last one once the ring is stopped.
TEST_F(CallEvents, RingAnimationReachesTheWindowThroughTheView) {
  RecordingView view;
  AttachCallView(&view);
  IaxEventCallback(StateEvent(kRinging));
  EXPECT_TRUE(view.ringStarted);
  ASSERT_TRUE(WaitFor([&] { return view.faces > 0; }));
  StopRingAnimation();
  EXPECT_TRUE(WaitFor([&] { return view.lastFace == -1; }));
  EXPECT_FALSE(view.faceOnViewThread);
}
