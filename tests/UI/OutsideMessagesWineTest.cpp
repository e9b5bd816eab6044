// Messages other programs can send or post to the real dialer: its private messages with
// parameters of no meaning, and WM_CLOSE while the sign-in window is open or waits.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "DialerSession.h"

namespace {

using namespace dialer_session;
using namespace ui_driver;

class OutsideMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialer_.Prepare("outside-messages")) << dialer_.Web().Error();
    dialer_.WritePhoneIni();
  }

  // A running dialer's main window answers the probe with the probe's own id.
  bool AnswersProbe() {
    return dialer_.Program().Running() && Send(dialer_.Main(), probe_) == LRESULT(probe_);
  }

  DialerSession dialer_;
  const UINT probe_ = RegisterWindowMessageA("Corvane_CustomMessage");
};

// Private messages carry numbers, never addresses: whatever they carry, the dialer lives on.
TEST_F(OutsideMessages, PrivateMessagesWithJunkParametersLeaveTheDialerAnswering) {
  ASSERT_NE(dialer_.Start(), nullptr);
  ASSERT_TRUE(dialer_.SignIn());
  const struct {
    WPARAM w;
    LPARAM l;
  } kJunk[] = {{1, 1}, {WPARAM(0xDEADBEEF), LPARAM(0x12345678)}, {WPARAM(-1), LPARAM(-1)}};
  const HWND targets[] = {dialer_.Main(), dialer_.Item(IDC_MIC_SLIDER), dialer_.Item(IDC_SPEAKER_SLIDER)};
  for (const auto& junk : kJunk) {
    for (HWND target : targets) {
      ASSERT_NE(target, nullptr);
      for (UINT msg = WM_USER + 1; msg <= WM_USER + 10; ++msg)
        PostMessageA(target, msg, junk.w, junk.l);
      PostMessageA(target, probe_, junk.w, junk.l);
    }
    // Posted after the junk, so the junk has been handled once the number field is empty.
    HWND number = dialer_.Item(IDC_NUMBER);
    ASSERT_TRUE(Send(number, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("123")));
    ASSERT_EQ(Text(number), "123");
    PostButtonClick(dialer_.Item(IDC_CLEAR));
    EXPECT_TRUE(WaitUntil([&] { return !dialer_.Program().Running() || Text(number).empty(); }));
    ASSERT_TRUE(AnswersProbe()) << "wParam " << junk.w;
  }
  ASSERT_TRUE(dialer_.CloseByButton());
}

// WM_CLOSE from another program while the sign-in window is open, and while it waits for the
// voice server (which never answers this account): the dialer ends, with 0 and no crash.
TEST_F(OutsideMessages, CloseWhileTheSignInWindowIsOpenEndsCleanly) {
  for (bool waiting : {false, true}) {
    SCOPED_TRACE(waiting ? "during the wait" : "sign-in window open");
    HWND signIn = dialer_.Start();
    ASSERT_NE(signIn, nullptr);
    ASSERT_NE(dialer_.Main(), nullptr);
    if (waiting) {
      dialer_.PressLogin(kSilentAccount, kPin);
      HWND login = FindControl(signIn, IDC_LOGIN);
      ASSERT_TRUE(WaitUntil([&] { return !Enabled(login); })) << "the wait did not begin";
    }
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(dialer_.Main(), WM_CLOSE, 0, 0, SMTO_NORMAL, 2 * kWait, &ignored);
    DWORD code = 99;
    ASSERT_TRUE(dialer_.Program().WaitExit(2 * kWait, &code)) << "the dialer did not end";
    EXPECT_EQ(code, 0u);
  }
}

}  // namespace
