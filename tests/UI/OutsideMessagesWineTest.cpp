// Messages other programs can send or post to the real dialer: WM_CLOSE while the sign-in
// window is open or waits.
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

  DialerSession dialer_;
};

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
      HWND login = FindControl(signIn, kLogin);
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
