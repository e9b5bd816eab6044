// The menu button's menu of the real dialer and its account commands: the menu's states,
// logging out (during a call, while a call rings, answered No), calls while logged out, and
// signing in again.
#include <map>

#include "BuddyFixture.h"

namespace {

using namespace buddy_driver;
using namespace dialer_session;
using namespace ui_driver;

constexpr char kSuite[] = "AccountMenu";

constexpr UINT kLogin = 32772, kLogout = 32773, kOptions = 32774, kAddContact = 32775,
               kAddGroup = 32776, kCallLog = 32784, kRecentCalls = 32785, kWizard = 32786,
               kAbout = 32787;

// Enabled (true) or greyed, by command.
using MenuStates = std::map<UINT, bool>;
// Menu() also takes its list of commands from this map, so both maps must have the same keys; a
// command missing from one would make the comparison fail.
const MenuStates kSignedIn = {{kLogin, false},      {kLogout, true},    {kOptions, true},
                              {kCallLog, true},     {kRecentCalls, true}, {kAddContact, true},
                              {kAddGroup, true},    {kWizard, true},    {kAbout, true}};
const MenuStates kLoggedOut = {{kLogin, true},       {kLogout, false},    {kOptions, false},
                               {kCallLog, false},    {kRecentCalls, false}, {kAddContact, false},
                               {kAddGroup, false},   {kWizard, true},     {kAbout, true}};

class AccountMenuTest : public BuddyFixture {
 protected:
  // The dropped menu's states; the menu is closed again.
  MenuStates Menu(const char* screenshot) {
    MenuStates states;
    HWND popup = DropMainMenu();
    EXPECT_NE(popup, nullptr);
    if (!popup)
      return states;
    HMENU menu = PopupMenu(popup);
    for (const auto& entry : kSignedIn) {
      int state = MenuItemState(popup, menu, entry.first);
      EXPECT_NE(state, -1) << entry.first;
      // An item that is not found fails the expectation above and is recorded as greyed, so the
      // map still gets an entry for every command.
      states[entry.first] = state != -1 && !(state & MF_GRAYED);
    }
    SaveScreenshot(CaptureWindow(dialer_.Main()), kSuite, screenshot);
    SaveScreenshot(CaptureWindow(popup), kSuite, std::string(screenshot) + "-menu");
    PressKey(nullptr, VK_ESCAPE);
    // Waits until the popup is gone, so that the next step does not meet the old menu.
    WaitUntil([&] { return !IsWindow(popup) || !Visible(popup); });
    return states;
  }

  // Chooses the log-out command, presses the given answer in the confirmation and returns the box
  // that was seen, so a test can check its text.
  Box LogOut(int answer) {
    HWND popup = DropMainMenu();
    EXPECT_NE(popup, nullptr);
    if (popup)
      Choose(popup, kMainMenuLogout);
    return Answer(answer);
  }

  // The PIN goes from memory at log-out unless it is remembered: signing in again then
  // needs it typed, or takes the remembered one as it stands.
  void SignInAgainAfterLogOut(bool remember) {
    ASSERT_TRUE(dialer_.Prepare(remember ? "pin-remembered" : "pin-forgotten"))
        << dialer_.Web().Error();
    dialer_.WritePhoneIni();
    ASSERT_NE(dialer_.Start(), nullptr);
    ASSERT_TRUE(dialer_.PressLogin(kAccount, kPin, remember));
    ASSERT_TRUE(dialer_.WaitSignedIn());
    // The accepted call shows that the first sign-in works, and the log-out that follows takes
    // place with this call up.
    ASSERT_TRUE(dialer_.Dial("600"));
    ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
    LogOut(IDYES);
    ASSERT_TRUE(dialer_.WaitText(IDC_USERNAME, "Not Logged In"));
    EXPECT_FALSE(Enabled(dialer_.Item(IDC_DIAL)));

    HWND popup = DropMainMenu();
    ASSERT_NE(popup, nullptr);
    Choose(popup, kMainMenuLogin);
    ASSERT_TRUE(WaitUntil([&] { return dialer_.SignInWindow() != nullptr; }));
    // Login is pressed with nothing typed, so what happens next depends only on whether the PIN
    // was kept.
    ASSERT_TRUE(Click(FindControl(dialer_.SignInWindow(), IDC_LOGIN)));
    if (!remember) {
      MessageBoxSeen box;
      ASSERT_TRUE(dialer_.WaitMessageBox(box));
      EXPECT_EQ(box.text, "Please enter your PIN to login.");
      ASSERT_TRUE(dialer_.PressLogin(kAccount, kPin));
    }
    ASSERT_TRUE(dialer_.WaitSignedIn());
    // A second accepted call shows that the new sign-in can really place calls, not just that the
    // window looks signed in.
    ASSERT_TRUE(dialer_.Dial("600"));
    EXPECT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
  }

  // The window as it stands once logged out.
  void ExpectLoggedOut() {
    EXPECT_TRUE(Items().empty());
    EXPECT_EQ(Text(dialer_.Item(IDC_USERNAME)), "Not Logged In");
    EXPECT_FALSE(Enabled(dialer_.Item(IDC_DIAL)));
    EXPECT_FALSE(Enabled(dialer_.Item(IDC_NUMBER)));
    EXPECT_EQ(Text(dialer_.Item(IDC_NUMBER)), "");
    EXPECT_EQ(Text(dialer_.Item(IDC_STATUS)), "");
    EXPECT_EQ(Text(dialer_.Item(IDC_BALANCE)), "");
    // The ring file exists while an incoming call rings, so its absence means that no ring is left
    // over.
    EXPECT_FALSE(FileExists(RingFilePath()));
  }
};

TEST_F(AccountMenuTest, LogOutDuringACallThenCallsAreIgnoredUntilTheNextSignIn) {
  StartSignedIn("logout", {"Friends"}, {"Ann,,Friends,600,,,1"});
  ASSERT_TRUE(dialer_.WaitText(IDC_BALANCE, "12.50"));
  EXPECT_EQ(Menu("menu-signed-in"), kSignedIn);

  // Answering No must change nothing: the contact, the user name and the Dial button are checked
  // after the window has had time to settle.
  Box box = LogOut(IDNO);
  EXPECT_EQ(box.caption, "Logout");
  EXPECT_EQ(box.text, "Are you sure you want to log out from the application?");
  Settle();
  EXPECT_EQ(Shape(), "Friends[Ann]");
  EXPECT_EQ(Text(dialer_.Item(IDC_USERNAME)), kAccount);
  EXPECT_TRUE(Enabled(dialer_.Item(IDC_DIAL)));

  Command("Ann", contact_menu::kCall);
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
  // Ann's number is 600, so the call just placed is found on the server by that number.
  std::string id = CallIdOf("600");
  LogOut(IDYES);
  EXPECT_TRUE(WaitUntil([&] { return HasEvent(CallStatus(id), "HANGUP"); })) << CallStatus(id);
  Settle();
  ExpectLoggedOut();
  // The log must be empty here, because the wait for "STATUS" further down relies on that text
  // being written later.
  EXPECT_EQ(dialer_.LogText(), "");
  EXPECT_EQ(Menu("menu-logged-out"), kLoggedOut);

  // Still registered: a call comes in, and neither it nor its caller's hang-up shows.
  std::string reply = ServerControl("call 1001 5551234 silent");
  // The reply must begin with "OK "; the rest is the call's id, so "OK 17" would give "17".
  ASSERT_EQ(reply.rfind("OK ", 0), 0u) << reply;
  std::string in = reply.substr(3);
  // RINGING on the server shows that the call did reach the dialer, so a quiet window means the
  // call was ignored and not that it never came.
  ASSERT_TRUE(WaitUntil([&] { return HasEvent(CallStatus(in), "RINGING"); })) << CallStatus(in);
  ServerControl("hangup " + in);
  // Waits for the dialer to log the event before the window is checked; otherwise the check could
  // pass simply because nothing had arrived yet.
  EXPECT_TRUE(WaitUntil([&] { return dialer_.LogText().find("STATUS") != std::string::npos; }))
      << dialer_.LogText();
  Settle();
  ExpectLoggedOut();
  SaveScreenshot(CaptureWindow(dialer_.Main()), kSuite, "logged-out");

  HWND popup = DropMainMenu();
  ASSERT_NE(popup, nullptr);
  Choose(popup, kMainMenuLogin);
  ASSERT_TRUE(WaitUntil([&] { return dialer_.SignInWindow() != nullptr; }));
  ASSERT_TRUE(dialer_.SignIn());
  // The contact, the number field, the balance and the menu must all come back without a restart
  // of the dialer.
  EXPECT_TRUE(WaitShape("Friends[Ann]"));
  EXPECT_TRUE(Enabled(dialer_.Item(IDC_NUMBER)));
  EXPECT_TRUE(dialer_.WaitText(IDC_BALANCE, "12.50"));
  EXPECT_EQ(Menu("menu-signed-in-again"), kSignedIn);
}

TEST_F(AccountMenuTest, LogOutWhileACallRingsEndsItAndStopsTheRing) {
  StartSignedIn("ringing", {"Friends"}, {});
  std::string reply = ServerControl("call 1001 5551234 silent");
  ASSERT_EQ(reply.rfind("OK ", 0), 0u) << reply;
  std::string id = reply.substr(3);
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Ringing(In)"));
  // The ring must have started before the log-out, or the later check that the file is gone would
  // prove nothing.
  ASSERT_TRUE(WaitUntil([] { return FileExists(RingFilePath()); }));
  LogOut(IDYES);
  EXPECT_TRUE(WaitUntil([] { return !FileExists(RingFilePath()); }));
  // The server may record the end of an unanswered call as either event, so both are accepted; an
  // ANSWER would mean that logging out had picked up the call.
  EXPECT_TRUE(WaitUntil([&] {
    std::string s = CallStatus(id);
    return HasEvent(s, "HANGUP") || HasEvent(s, "REJECT");
  })) << CallStatus(id);
  EXPECT_FALSE(HasEvent(CallStatus(id), "ANSWER"));
  Settle();
  ExpectLoggedOut();
}

TEST_F(AccountMenuTest, AfterLogOutAPinNotRememberedIsAskedForAgain) {
  SignInAgainAfterLogOut(false);
}

TEST_F(AccountMenuTest, AfterLogOutARememberedPinSignsInAgain) {
  SignInAgainAfterLogOut(true);
}

}  // namespace
