// The call-log window of the real dialer, opened from the main window's menu with the mouse
// and keyboard: one window, shown and navigated again at each opening, hidden by its close.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>

#include "DialerSession.h"

namespace {

using namespace dialer_session;
using namespace ui_driver;

constexpr int kMenuButton = 1022;
constexpr int kStatusBar = 59393;
constexpr char kCaption[] = "Account Balance";

class CallLog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialer_.Prepare("call-log")) << dialer_.Web().Error();
    dialer_.WritePhoneIni();
    callLog_ = dialer_.Web().Base() + "user_calllog.php?accnumber=";
    WritePrivateProfileStringA("quillora", "CALLRECORDURL", callLog_.c_str(),
                               dialer_.PhoneIniPath().c_str());
    ASSERT_NE(dialer_.Start(), nullptr);
    ASSERT_TRUE(dialer_.SignIn());
    stderrStart_ = WineStderrText().size();
  }

  // The menu button's right-hand end drops the menu; "Call Lo&g" is taken by its key.
  void ChooseCallLog() {
    HWND button = dialer_.Item(kMenuButton);
    ASSERT_NE(button, nullptr);
    RECT r;
    GetClientRect(button, &r);
    ASSERT_TRUE(Click(button, POINT{r.right - 3, r.bottom / 2}));
    ASSERT_NE(WaitPopupMenuWindow(dialer_.Program().Id()), nullptr);
    ASSERT_TRUE(PressKey(nullptr, 'G'));
  }

  HWND WaitFrame() {
    HWND frame = nullptr;
    WaitUntil([&] {
      frame = FindTopWindow(dialer_.Program().Id(), kCaption);
      return frame && Visible(frame);
    });
    return frame;
  }

  // The web service's requests for the account's call-log page since the sign-in.
  size_t PageRequests() const {
    std::string log = WineStderrText().substr(stderrStart_);
    size_t n = 0;
    for (size_t at = 0; (at = log.find("GET /user_calllog.php?accnumber=1001 ", at)) !=
                        std::string::npos; ++at)
      ++n;
    return n;
  }

  static POINT CentreOf(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  DialerSession dialer_;
  std::string callLog_;
  size_t stderrStart_ = 0;
};

TEST_F(CallLog, OpenedTwiceIsOneWindowNavigatedTwice) {
  ChooseCallLog();
  HWND frame = WaitFrame();
  ASSERT_NE(frame, nullptr);
  HWND bar = FindControl(frame, kStatusBar);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(ClassName(bar), STATUSCLASSNAMEA);
  // Centred on the main window, with the caption of the account's balance.
  POINT main = CentreOf(dialer_.Main());
  POINT centre = CentreOf(frame);
  EXPECT_LE(std::abs(main.x - centre.x), 1);
  EXPECT_LE(std::abs(main.y - centre.y), 1);
  EXPECT_TRUE(WaitUntil([&] { return PageRequests() == 1; })) << PageRequests();
  SaveScreenshot(CaptureWindow(frame), "CallLog", "first-opening");

  // Closed with Alt+F4: hidden, not ended.
  ASSERT_TRUE(PressAltKey(frame, VK_F4));
  ASSERT_TRUE(WaitUntil([&] { return !Visible(frame); }));
  EXPECT_TRUE(IsWindow(frame));

  // Moved away, then opened again: the same window, centred again, the page loaded afresh.
  SetWindowPos(frame, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ChooseCallLog();
  EXPECT_EQ(WaitFrame(), frame);
  centre = CentreOf(frame);
  EXPECT_LE(std::abs(main.x - centre.x), 1);
  EXPECT_EQ(Text(frame), kCaption);
  EXPECT_TRUE(WaitUntil([&] { return PageRequests() == 2; })) << PageRequests();
  SaveScreenshot(CaptureWindow(frame), "CallLog", "second-opening");
  EXPECT_EQ(TopWindows(dialer_.Program().Id()).size(), 2u);  // the main window and the frame

  // The frame lies over the main window's Close button: closed first, as a user would.
  ASSERT_TRUE(PressAltKey(frame, VK_F4));
  ASSERT_TRUE(WaitUntil([&] { return !Visible(frame); }));
  ASSERT_TRUE(dialer_.CloseByButton());
}

}  // namespace
