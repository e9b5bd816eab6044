// Messages other programs can send or post to the real dialer: its private messages with
// parameters of no meaning, WM_CLOSE while the sign-in window is open or waits, messages
// whose parameter would be an address, and commands the window does not offer.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "BuddyFixture.h"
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
// The sign-in's restore of the sound at its Close (WM_USER+6), posted or sent by another
// program, leaves the session as it is: the keypad stays.
TEST_F(OutsideMessages, PrivateMessagesWithJunkParametersLeaveTheDialerAnswering) {
  ASSERT_NE(dialer_.Start(), nullptr);
  ASSERT_TRUE(dialer_.SignIn());
  ASSERT_TRUE(dialer_.Click(IDC_SHOW_KEYPAD));
  HWND keypad = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    for (HWND w : TopWindows(dialer_.Program().Id()))
      if (w != dialer_.Main() && FindControl(w, IDC_KEY_1))
        keypad = w;
    return keypad != nullptr;
  }));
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
  ASSERT_TRUE(Send(dialer_.Main(), WM_USER + 6));
  EXPECT_TRUE(IsWindow(keypad) && Visible(keypad)) << "the keypad is gone";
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
      ASSERT_TRUE(dialer_.PressLogin(kSilentAccount, kPin)) << "Login was not pressed";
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

// Posted, as another program can, with junk for the address. (WM_DRAWITEM and the other
// messages the system copies between processes cannot be posted.)
constexpr UINT kReflect = 0x2000;
constexpr UINT kPointerMessages[] = {WM_NOTIFY,
                                     kReflect + WM_NOTIFY,
                                     kReflect + WM_DRAWITEM,
                                     kReflect + WM_MEASUREITEM,
                                     kReflect + WM_DELETEITEM,
                                     kReflect + WM_COMPAREITEM};

class OutsideCommands : public BuddyFixture {
 protected:
  // Posted after what the test posted before: once the number field shows the digit, the
  // dialer has handled all of it.
  bool Barrier(char digit) {
    HWND number = dialer_.Item(IDC_NUMBER);
    const std::string before = Text(number);
    PostChars(number, std::string(1, digit));
    return WaitUntil([&] {
      return !dialer_.Program().Running() || Text(number) == before + digit;
    });
  }
  // After a posted click on Clear while idle: the number field is empty.
  bool ClearBarrier() {
    HWND number = dialer_.Item(IDC_NUMBER);
    PostButtonClick(dialer_.Item(IDC_CLEAR));
    return WaitUntil([&] { return !dialer_.Program().Running() || Text(number).empty(); });
  }
  std::vector<HWND> VisibleWindows() { return TopWindows(Pid(), true); }
};

// During a call, with the recent-calls dialog open (its loop takes the messages): no
// message whose parameter would be an address ends the call.
TEST_F(OutsideCommands, PointerMessagesPostedDuringACallLeaveTheCallGoingOn) {
  StartSignedIn("outside-pointers", {"Friends"}, {});
  ASSERT_TRUE(dialer_.Dial("600"));
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
  const std::string id = CallIdOf("600");
  ASSERT_FALSE(id.empty());

  HWND popup = DropMainMenu();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(Choose(popup, 6));
  HWND recent = Dialog("Recent List");
  ASSERT_NE(recent, nullptr);
  const HWND targets[] = {dialer_.Item(IDC_DIAL), dialer_.Item(IDC_CLEAR), dialer_.Item(IDC_MENU),
                          dialer_.Main(), FindControl(recent, IDC_RECENT_LIST)};
  for (HWND target : targets) {
    ASSERT_NE(target, nullptr);
    for (UINT msg : kPointerMessages)
      PostMessageA(target, msg, GetDlgCtrlID(target), 1);
  }
  // Not ringing: the ring's end changes nothing either.
  PostMessageA(dialer_.Main(), WM_USER + 3, 0, 0);
  ASSERT_TRUE(Barrier('5'));
  ASSERT_TRUE(dialer_.Program().Running()) << "the dialer ended";
  ASSERT_TRUE(IsWindow(recent));
  PressKey(FindControl(recent, IDC_RECENT_LIST), VK_ESCAPE);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(recent); }));

  EXPECT_EQ(Text(dialer_.Item(IDC_STATUS)), "Call Accepted");
  EXPECT_FALSE(Enabled(dialer_.Item(IDC_DIAL)));
  EXPECT_FALSE(HasEvent(CallStatus(id), "HANGUP")) << CallStatus(id);
  ASSERT_TRUE(dialer_.Click(IDC_CLEAR));
  EXPECT_TRUE(WaitUntil([&] { return HasEvent(CallStatus(id), "HANGUP"); })) << CallStatus(id);
}

// Logged out, the PIN still in memory: Dial, the greyed menu items and the ring's end,
// posted by another program, do nothing, also after its sign-in message, posted or sent.
TEST_F(OutsideCommands, CommandsTheWindowDoesNotOfferDoNothing) {
  StartSignedIn("outside-commands", {"Friends"}, {});
  HWND popup = DropMainMenu();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(Choose(popup, kMainMenuLogout));
  Answer(IDYES);
  HWND dial = dialer_.Item(IDC_DIAL);
  ASSERT_TRUE(WaitUntil([&] { return !Enabled(dial); }));
  const std::vector<HWND> windows = VisibleWindows();
  const std::string lastCall = CallIdOf("600");  // of an earlier test, or none

  ASSERT_TRUE(Send(dialer_.Item(IDC_NUMBER), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("600")));
  // The sign-in's success: it would enable the account items again.
  ASSERT_TRUE(Send(dialer_.Main(), WM_USER + 1));
  PostMessageA(dialer_.Main(), WM_USER + 1, 0, 0);
  PostMessageA(dialer_.Main(), WM_COMMAND, IDC_DIAL, 0);
  PostButtonClick(dial);
  // The greyed items, each of which would open a window or ask a question.
  for (UINT command : {ID_LOGOUT, ID_OPTIONS, ID_CALL_LOG, ID_RECENT_CALLS, ID_ADD_CONTACT,
                       ID_ADD_GROUP})
    PostMessageA(dialer_.Main(), WM_COMMAND, command, 0);
  PostMessageA(dialer_.Main(), WM_USER + 3, 0, 0);  // the ring's end
  ASSERT_TRUE(ClearBarrier());
  ASSERT_TRUE(dialer_.Program().Running()) << "the dialer ended";

  EXPECT_EQ(CallIdOf("600"), lastCall) << "a call reached the server";
  EXPECT_FALSE(Enabled(dial));
  EXPECT_EQ(VisibleWindows(), windows) << "a window opened";
  EXPECT_EQ(Text(dialer_.Item(IDC_USERNAME)), "Not Logged In");
}

}  // namespace
