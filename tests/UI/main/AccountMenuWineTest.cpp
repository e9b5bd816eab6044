// The menu button's menu of the real dialer and its account commands: the menu's states,
// logging out (during a call, while a call rings, answered No), calls while logged out, and
// signing in again.
#include <map>

#include "BuddyFixture.h"
#include "whole_file.h"

namespace {

using namespace buddy_driver;
using namespace dialer_session;
using namespace ui_driver;

constexpr char kSuite[] = "AccountMenu";
constexpr char kUserDetailsKey[] = "Software\\CorvaneApp\\UserDetails";

constexpr UINT kLogin = 32772, kLogout = 32773, kOptions = 32774, kAddContact = 32775,
               kAddGroup = 32776, kCallLog = 32784, kRecentCalls = 32785, kWizard = 32786,
               kAbout = 32787;

// Enabled (true) or greyed, by command.
using MenuStates = std::map<UINT, bool>;
// Menu() walks this table's keys to decide which commands it looks up, so a command left out here
// is checked in neither state. Both tables need the same keys: the tests compare whole maps, and a
// key in only one of them makes the comparison fail.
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
    // EXPECT, not ASSERT, because the function returns a value and gtest's fatal assertions need a
    // void one. The empty map returned then matches neither table, so the caller's comparison
    // fails as well.
    EXPECT_NE(popup, nullptr);
    if (!popup)
      return states;
    HMENU menu = PopupMenu(popup);
    for (const auto& entry : kSignedIn) {
      int state = MenuItemState(popup, menu, entry.first);
      EXPECT_NE(state, -1) << entry.first;
      // A command that is not in the menu reads -1. It fails the check above and is entered as
      // greyed, so the map still has every key.
      states[entry.first] = state != -1 && !(state & MF_GRAYED);
    }
    // Both pictures are taken while the menu is still dropped; Escape comes after them.
    SaveScreenshot(CaptureWindow(dialer_.Main()), kSuite, screenshot);
    SaveScreenshot(CaptureWindow(popup), kSuite, std::string(screenshot) + "-menu");
    PressKey(nullptr, VK_ESCAPE);
    // Wait for the menu to go, so that the caller's next step does not meet it still open.
    WaitUntil([&] { return !IsWindow(popup) || !Visible(popup); });
    return states;
  }

  // Picks the log-out command, gives the answer to the question that follows and returns that box
  // for its caption and text to be checked. An empty Box comes back if the menu did not drop or
  // the command could not be chosen.
  Box LogOut(int answer) {
    HWND popup = DropMainMenu();
    EXPECT_NE(popup, nullptr);
    if (!popup || !Choose(popup, kMainMenuLogout))
      return {};
    return Answer(answer);
  }

  // Log-out forgets the sign-in flags in memory only: the sign-in window shows them again
  // as the registry holds them. Signing in again then needs the PIN typed, or takes the
  // remembered one as it stands, by itself with automatic sign-in.
  void SignInAgainAfterLogOut(bool remember, bool autoSignin) {
    ASSERT_TRUE(dialer_.Prepare(remember ? (autoSignin ? "auto-signin" : "pin-remembered")
                                         : "pin-forgotten"))
        << dialer_.Web().Error();
    dialer_.WritePhoneIni();
    ASSERT_NE(dialer_.Start(), nullptr);
    ASSERT_TRUE(dialer_.PressLogin(kAccount, kPin, remember, autoSignin));
    ASSERT_TRUE(dialer_.WaitSignedIn());
    // The log-out below is made during a call, so signing in again is also tried after a call was
    // cut short. The same number is dialled at the end to show that calls work again.
    ASSERT_TRUE(dialer_.Dial("600"));
    ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
    LogOut(IDYES);
    ASSERT_TRUE(dialer_.WaitText(IDC_USERNAME, "Not Logged In"));
    EXPECT_FALSE(Enabled(dialer_.Item(IDC_DIAL)));

    HWND popup = DropMainMenu();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(Choose(popup, kMainMenuLogin));
    HWND signIn = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (signIn = dialer_.SignInWindow()) != nullptr; }));
    // Registry and check boxes are compared before anything is pressed, so they show what log-out
    // left behind and not what a new sign-in wrote.
    EXPECT_EQ(RegNumber(kUserDetailsKey, "RememberPassword"), remember ? 1 : 0);
    EXPECT_EQ(RegNumber(kUserDetailsKey, "AutomaticSignin"), autoSignin ? 1 : 0);
    EXPECT_EQ(CheckState(FindControl(signIn, IDC_REMEMBER_PIN)),
              remember ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(CheckState(FindControl(signIn, IDC_AUTO_SIGNIN)),
              autoSignin ? BST_CHECKED : BST_UNCHECKED);
    // With neither flag, this click brings the box asking for the PIN and PressLogin then types
    // it. With only the PIN remembered, the click is enough. With both, nothing is pressed and the
    // wait below must succeed unaided.
    if (!autoSignin) {
      ASSERT_TRUE(Click(FindControl(signIn, IDC_LOGIN))) << InputFault();
    }
    if (!remember) {
      MessageBoxSeen box;
      ASSERT_TRUE(dialer_.WaitMessageBox(box));
      EXPECT_EQ(box.text, "Please enter your PIN to login.");
      ASSERT_TRUE(dialer_.PressLogin(kAccount, kPin));
    }
    ASSERT_TRUE(dialer_.WaitSignedIn());
    ASSERT_TRUE(dialer_.Dial("600"));
    EXPECT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
  }

  // The window as it stands once logged out.
  void ExpectLoggedOut() {
    // Each value is read once, without waiting, so callers let the window settle first.
    EXPECT_TRUE(Items().empty());
    EXPECT_EQ(Text(dialer_.Item(IDC_USERNAME)), "Not Logged In");
    EXPECT_FALSE(Enabled(dialer_.Item(IDC_DIAL)));
    EXPECT_FALSE(Enabled(dialer_.Item(IDC_NUMBER)));
    EXPECT_EQ(Text(dialer_.Item(IDC_NUMBER)), "");
    EXPECT_EQ(Text(dialer_.Item(IDC_STATUS)), "");
    EXPECT_EQ(Text(dialer_.Item(IDC_BALANCE)), "");
    EXPECT_FALSE(FileExists(RingFilePath()));
  }
};

TEST_F(AccountMenuTest, LogOutDuringACallThenCallsAreIgnoredUntilTheNextSignIn) {
  ASSERT_NO_FATAL_FAILURE(StartSignedIn("logout", {"Friends"}, {"Ann,,Friends,600,,,1"}));
  // Wait for the balance to show: ExpectLoggedOut later wants the field empty, which would prove
  // nothing had it never been filled.
  ASSERT_TRUE(dialer_.WaitText(IDC_BALANCE, "12.50"));
  EXPECT_EQ(Menu("menu-signed-in"), kSignedIn);

  // Answered No, the question must leave contacts, account name and Dial button as they were.
  Box box = LogOut(IDNO);
  EXPECT_EQ(box.caption, "Logout");
  EXPECT_EQ(box.text, "Are you sure you want to log out from the application?");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Shape(), "Friends[Ann]");
  EXPECT_EQ(Text(dialer_.Item(IDC_USERNAME)), kAccount);
  EXPECT_TRUE(Enabled(dialer_.Item(IDC_DIAL)));

  ASSERT_TRUE(Command("Ann", contact_menu::kCall));
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
  // The id is taken while the call is up, as the server's record of its end is looked up by it
  // after the log-out.
  std::string id = CallIdOf("600");
  LogOut(IDYES);
  EXPECT_TRUE(WaitUntil([&] { return HasEvent(CallStatus(id), "HANGUP"); })) << CallStatus(id);
  ASSERT_TRUE(Settle());
  ExpectLoggedOut();
  ASSERT_TRUE(whole_file::Exists(dialer_.LogPath()));
  // The log has to be empty at this point, because the wait for "STATUS" further down would
  // otherwise be met by an older entry.
  EXPECT_EQ(dialer_.LogText(), "");
  EXPECT_EQ(Menu("menu-logged-out"), kLoggedOut);

  // Still registered: a call comes in, and neither it nor its caller's hang-up shows.
  std::string reply = ServerControl("call 1001 5551234 silent");
  // rfind with position 0 tests only the start of the reply. What follows "OK " is the call's id,
  // so "OK 17" gives "17".
  ASSERT_EQ(reply.rfind("OK ", 0), 0u) << reply;
  std::string in = reply.substr(3);
  ASSERT_TRUE(WaitUntil([&] { return HasEvent(CallStatus(in), "RINGING"); })) << CallStatus(in);
  ServerControl("hangup " + in);
  // The window must show nothing of this call, so the log is the sign that word of it reached the
  // dialer. Without this wait the checks below could pass before there was anything to ignore.
  EXPECT_TRUE(WaitUntil([&] { return dialer_.LogText().find("STATUS") != std::string::npos; }))
      << dialer_.LogText();
  ASSERT_TRUE(Settle());
  ExpectLoggedOut();
  SaveScreenshot(CaptureWindow(dialer_.Main()), kSuite, "logged-out");

  HWND popup = DropMainMenu();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(Choose(popup, kMainMenuLogin));
  ASSERT_TRUE(WaitUntil([&] { return dialer_.SignInWindow() != nullptr; }));
  ASSERT_TRUE(dialer_.SignIn());
  EXPECT_TRUE(WaitShape("Friends[Ann]"));
  EXPECT_TRUE(Enabled(dialer_.Item(IDC_NUMBER)));
  EXPECT_TRUE(dialer_.WaitText(IDC_BALANCE, "12.50"));
  EXPECT_EQ(Menu("menu-signed-in-again"), kSignedIn);
}

TEST_F(AccountMenuTest, LogOutWhileACallRingsEndsItAndStopsTheRing) {
  ASSERT_NO_FATAL_FAILURE(StartSignedIn("ringing", {"Friends"}, {}));
  std::string reply = ServerControl("call 1001 5551234 silent");
  ASSERT_EQ(reply.rfind("OK ", 0), 0u) << reply;
  std::string id = reply.substr(3);
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Ringing(In)"));
  // The ring file must be there before the log-out, or the wait for its removal would succeed at
  // once.
  ASSERT_TRUE(WaitUntil([] { return FileExists(RingFilePath()); }));
  LogOut(IDYES);
  EXPECT_TRUE(WaitUntil([] { return !FileExists(RingFilePath()); }));
  // Either event counts as the end of the call. ANSWER is ruled out separately, since a call
  // picked up and then hung up would also satisfy this wait.
  EXPECT_TRUE(WaitUntil([&] {
    std::string s = CallStatus(id);
    return HasEvent(s, "HANGUP") || HasEvent(s, "REJECT");
  })) << CallStatus(id);
  EXPECT_FALSE(HasEvent(CallStatus(id), "ANSWER"));
  ASSERT_TRUE(Settle());
  ExpectLoggedOut();
}

TEST_F(AccountMenuTest, AfterLogOutAPinNotRememberedIsAskedForAgain) {
  SignInAgainAfterLogOut(false, false);
}

TEST_F(AccountMenuTest, AfterLogOutARememberedPinSignsInAgain) {
  SignInAgainAfterLogOut(true, false);
}

TEST_F(AccountMenuTest, AfterLogOutAutomaticSignInSignsInAgainByItself) {
  SignInAgainAfterLogOut(true, true);
}

}  // namespace
