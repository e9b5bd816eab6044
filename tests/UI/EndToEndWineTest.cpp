// The whole dialer in one scripted run, as a user goes through it with the real mouse and
// keyboard, against the test servers: the tuning wizard at the first start, a sign-in, a call
// from the keypad, a redial from the recent list, the options changed, the call log, every
// window of the main window, a contact added and called from the buddy tree, a log-out and a
// sign-in that remembers the PIN and signs in automatically, and the exit; then a second
// start that signs in by itself. Each step is a function of the
// fixture; RunSteps calls them in order.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "BuddyDriver.h"
#include "DialerSession.h"
#include "dialer_tour.h"
#include "resource.h"
#include "ui_driver.h"

namespace {

using namespace dialer_session;
using namespace ui_driver;

constexpr char kSuite[] = "EndToEnd";
constexpr char kEcho[] = "600";
constexpr char kAudioKey[] = "Software\\CorvaneApp\\AudioDetails";
constexpr int kStatusBar = 59393;  // the call-log frame's

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.Prepare("end-to-end")) << session_.Web().Error();
    session_.WritePhoneIni();
    WritePrivateProfileStringA("quillora", "CALLRECORDURL",
                               (session_.Web().Base() + "user_calllog.php?accnumber=").c_str(),
                               session_.PhoneIniPath().c_str());
    // As a new installation leaves it: the first start runs the tuning wizard.
    RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\CorvaneApp", "Run", REG_SZ, "0", 2);
  }

  void TearDown() override {
    if (program_) program_->End();
  }

  void StartDialer() {
    program_ = std::make_unique<Program>();
    StartOptions options;
    options.workDir = session_.Folder();
    ASSERT_TRUE(program_->Start(session_.Folder() + "\\quilloraMain.exe", options));
    dialer_ = {program_->Id(), nullptr};
  }

  HWND WaitSignInWindow() {
    HWND signIn = nullptr;
    WaitUntil([&] { return (signIn = FindSignInWindow(dialer_.pid)) != nullptr; });
    return signIn;
  }

  void WaitSignedIn() {
    ASSERT_TRUE(WaitUntil([&] { return (dialer_.main = FindTopWindow(dialer_.pid, "quillora")); }));
    ASSERT_TRUE(dialer_session::WaitSignedIn(dialer_.pid, dialer_.main));
    EXPECT_TRUE(WaitUntil([&] { return !Text(Item(IDC_BALANCE)).empty(); }));
  }

  HWND Item(int id) const { return FindControl(dialer_.main, id); }

  void Shot(HWND window, const std::string& name) {
    EXPECT_FALSE(SaveScreenshot(CaptureWindow(window), kSuite, name).empty()) << name;
  }

  // A new call to the echo number (another than `previous`) that the server answered.
  std::string WaitAnsweredEcho(const std::string& previous) {
    std::string id;
    EXPECT_TRUE(WaitUntil([&] {
      id = CallIdOf(kEcho);
      return !id.empty() && id != previous && CallAnswered(id);
    }));
    EXPECT_TRUE(WaitUntil([&] { return Text(Item(IDC_STATUS)) == "Call Accepted"; }));
    return id;
  }

  void HangUp() {
    ASSERT_TRUE(Click(Item(IDC_CLEAR)));
    EXPECT_TRUE(WaitUntil([&] { return Text(Item(IDC_STATUS)).empty() && Enabled(Item(IDC_DIAL)); }));
  }

  HWND Open(const char* name) {
    const dialer_tour::Window* window = dialer_tour::FindWindowNamed(name);
    return window ? window->open(dialer_) : nullptr;
  }

  // ---- The steps, in the order the test takes them

  void FirstStartShowsTheWizard() {
    StartDialer();
    HWND sheet = dialer_tour::WaitWizard(dialer_.pid);
    ASSERT_NE(sheet, nullptr) << "no wizard at the first start";
    EXPECT_EQ(FindSignInWindow(dialer_.pid), nullptr) << "the sign-in window comes after it";
    int page = 0;
    std::string failed;
    ASSERT_TRUE(dialer_tour::WalkWizard(sheet, [&](HWND s, const char* name) {
      Shot(s, "1-wizard-" + std::to_string(++page) + "-" + name);
    }, &failed)) << "the wizard's " << failed << " page";
  }

  // Typed and ticked as a user does; with both boxes ticked the PIN is remembered and the
  // next start signs in by itself.
  void SignIn(bool remember, const std::string& shot) {
    HWND signIn = WaitSignInWindow();
    ASSERT_NE(signIn, nullptr);
    HWND account = FindControl(signIn, IDC_ACCOUNT);
    if (Text(account) != kAccount) {
      ASSERT_TRUE(Focus(account));
      ASSERT_TRUE(Send(account, EM_SETSEL, 0, -1));
      ASSERT_TRUE(PressKey(account, VK_DELETE));
      ASSERT_TRUE(Type(account, kAccount));
    }
    ASSERT_TRUE(Type(FindControl(signIn, IDC_PIN), kPin));
    for (int box : {IDC_REMEMBER_PIN, IDC_AUTO_SIGNIN}) {
      if ((CheckState(FindControl(signIn, box)) == BST_CHECKED) != remember) {
        ASSERT_TRUE(Click(FindControl(signIn, box)));
      }
      EXPECT_EQ(CheckState(FindControl(signIn, box)), remember ? BST_CHECKED : BST_UNCHECKED);
    }
    Shot(signIn, shot + "-sign-in");
    ASSERT_TRUE(Click(FindControl(signIn, IDC_LOGIN)));
    WaitSignedIn();
    Shot(dialer_.main, shot + "-signed-in");
  }

  void SignInWithoutRemembering() { SignIn(false, "2"); }

  void CallFromTheKeypad() {
    HWND keypad = dialer_tour::ShowKeypad(dialer_);
    ASSERT_NE(keypad, nullptr);
    for (int key : {IDC_KEY_6, IDC_KEY_0, IDC_KEY_0}) ASSERT_TRUE(Click(FindControl(keypad, key)));
    EXPECT_TRUE(WaitUntil([&] { return Text(Item(IDC_NUMBER)) == kEcho; })) << Text(Item(IDC_NUMBER));
    Shot(keypad, "4-keypad");
    ASSERT_TRUE(Click(Item(IDC_DIAL)));
    lastCall_ = WaitAnsweredEcho("");
    Shot(dialer_.main, "5-call-from-keypad");
    HangUp();
    ASSERT_TRUE(PressKey(FindControl(keypad, IDC_KEY_5), VK_ESCAPE));
    EXPECT_TRUE(WaitUntil([&] { return !Visible(keypad); }));
  }

  void RedialFromTheRecentList() {
    HWND recent = Open("recent-calls");
    ASSERT_NE(recent, nullptr);
    HWND list = FindControl(recent, IDC_RECENT_LIST);
    ASSERT_EQ(Send(list, LVM_GETITEMCOUNT), 1);
    ASSERT_TRUE(PressKey(list, VK_HOME));
    Shot(recent, "6-recent-calls");
    ASSERT_TRUE(Click(FindControl(recent, IDC_CALL_SELECTED)));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(recent); }));
    lastCall_ = WaitAnsweredEcho(lastCall_);
    HangUp();
  }

  void ChangeTheConnectionType() {
    HWND options = Open("options");
    ASSERT_NE(options, nullptr);
    HWND connection = FindControl(options, IDC_CONNECTION);
    ASSERT_TRUE(PressKey(connection, VK_HOME));
    EXPECT_EQ(Text(connection), "Broadband");
    Shot(options, "7-options");
    ASSERT_TRUE(dialer_tour::CloseByButton(options, IDOK));
    EXPECT_EQ(RegNumber(kAudioKey, "Connection"), 0);
  }

  void OpenTheCallLog() {
    HWND frame = Open("call-log");
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(FindControl(frame, kStatusBar), nullptr) << "its status bar";
    Shot(frame, "8-call-log");
    ASSERT_TRUE(dialer_tour::FindWindowNamed("call-log")->close(dialer_, frame));
  }

  // Every window of the main window opens and closes again.
  void EveryWindowOpensAndCloses() {
    for (const dialer_tour::Window& window : dialer_tour::Windows()) {
      SCOPED_TRACE(window.name);
      HWND opened = window.open(dialer_);
      ASSERT_NE(opened, nullptr);
      Shot(opened, std::string("9-") + window.name);
      ASSERT_TRUE(window.close(dialer_, opened));
    }
  }

  // A contact whose home number is the echo, added from the menu; then called from its
  // popup menu in the tree.
  void AddAContactAndCallItFromTheTree() {
    HWND dialog = Open("contact");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Type(FindControl(dialog, IDC_CONTACT_NAME), "Echo line"));
    ASSERT_TRUE(Type(FindControl(dialog, IDC_CONTACT_ACCOUNT), "1003"));
    ASSERT_TRUE(Type(FindControl(dialog, IDC_HOME_NUMBER), kEcho));
    EXPECT_EQ(CheckState(FindControl(dialog, IDC_DEFAULT_HOME)), BST_CHECKED);
    Shot(dialog, "10-contact-added");
    ASSERT_TRUE(Click(FindControl(dialog, IDOK)));
    if (!buddy_driver::WaitGone(dialog)) {
      buddy_driver::Box box;
      buddy_driver::AnswerBox(dialer_.pid, IDOK, box);
      FAIL() << "the contact dialog stayed: " << box.caption << ": " << box.text;
    }
    HWND tree = Item(IDC_BUDDY_TREE);
    const buddy_driver::TreeItem* item = nullptr;
    std::vector<buddy_driver::TreeItem> items;
    ASSERT_TRUE(WaitUntil([&] {
      items = buddy_driver::ReadTree(tree);
      return (item = buddy_driver::FindItem(items, "Echo line")) != nullptr;
    })) << buddy_driver::TreeShape(items);
    const RECT r = TreeItemRect(tree, item->handle);
    ASSERT_TRUE(RightClick(tree, POINT{r.left + 10, (r.top + r.bottom) / 2}));
    HWND popup = WaitPopupMenuWindow(dialer_.pid);
    ASSERT_NE(popup, nullptr);
    Shot(popup, "11-tree-menu");
    ASSERT_TRUE(dialer_tour::ChooseCommand(popup, ID_BUDDY_CALL));
    lastCall_ = WaitAnsweredEcho(lastCall_);
    EXPECT_EQ(Text(Item(IDC_NUMBER)), kEcho);
    Shot(dialer_.main, "12-call-from-tree");
    HangUp();
  }

  // Log-out empties the window and the recent numbers; Login brings the sign-in window back,
  // where the PIN is now remembered and automatic sign-in ticked; then a call typed by hand.
  void LogOutAndSignInAgain() {
    ASSERT_TRUE(dialer_tour::ChooseFromMenu(dialer_, ID_LOGOUT));
    buddy_driver::Box box;
    ASSERT_TRUE(buddy_driver::AnswerBox(dialer_.pid, IDYES, box)) << box.fault;
    EXPECT_EQ(box.text, "Are you sure you want to log out from the application?");
    EXPECT_TRUE(WaitUntil([&] { return Text(Item(IDC_USERNAME)) == "Not Logged In"; }));
    EXPECT_TRUE(WaitUntil([&] { return buddy_driver::ReadTree(Item(IDC_BUDDY_TREE)).empty(); }));
    EXPECT_FALSE(Enabled(Item(IDC_DIAL)));
    Shot(dialer_.main, "13-logged-out");
    ASSERT_TRUE(dialer_tour::ChooseFromMenu(dialer_, ID_LOGIN));
    SignIn(true, "14");
    ASSERT_TRUE(Type(Item(IDC_NUMBER), kEcho));
    ASSERT_TRUE(Click(Item(IDC_DIAL)));
    lastCall_ = WaitAnsweredEcho(lastCall_);
    HangUp();
  }

  // The Close button saves the recent numbers and ends the dialer: only the call since the
  // log-out (a key past the list is not written).
  void Exit() {
    ASSERT_TRUE(Click(Item(IDC_CLOSE_APP)));
    ASSERT_TRUE(program_->WaitExit(kWait));
    const std::string ini = session_.PhoneIniText();
    const size_t entry = ini.find("Call0=");
    ASSERT_NE(entry, std::string::npos) << ini;
    EXPECT_NE(ini.substr(entry, ini.find('\n', entry) - entry).find(kEcho), std::string::npos) << ini;
    const size_t next = ini.find("Call1=");
    EXPECT_TRUE(next == std::string::npos || ini.compare(next, 8, "Call1=\r\n") == 0) << ini;
  }

  // The countdown, then Login by itself; no wizard this time.
  void SecondStartSignsInByItself() {
    StartDialer();
    HWND signIn = WaitSignInWindow();
    ASSERT_NE(signIn, nullptr) << "no sign-in window at the second start";
    EXPECT_EQ(CheckState(FindControl(signIn, IDC_REMEMBER_PIN)), BST_CHECKED);
    EXPECT_TRUE(WaitUntil([&] { return Text(signIn).rfind("Connecting in ", 0) == 0; }))
        << Text(signIn);
    Shot(signIn, "15-second-start-countdown");
    WaitSignedIn();
    EXPECT_EQ(FindTopWindow(dialer_.pid, "Audio Settings"), nullptr) << "a wizard again";
    Shot(dialer_.main, "16-second-start-signed-in");
    ASSERT_TRUE(Click(Item(IDC_CLOSE_APP)));
    EXPECT_TRUE(program_->WaitExit(kWait));
  }

  // The user's way through the dialer, in order; the run stops at a step that failed.
  void RunSteps() {
    const auto steps = {
        &EndToEnd::FirstStartShowsTheWizard,
        &EndToEnd::SignInWithoutRemembering,
        &EndToEnd::CallFromTheKeypad,
        &EndToEnd::RedialFromTheRecentList,
        &EndToEnd::ChangeTheConnectionType,
        &EndToEnd::OpenTheCallLog,
        &EndToEnd::EveryWindowOpensAndCloses,
        &EndToEnd::AddAContactAndCallItFromTheTree,
        &EndToEnd::LogOutAndSignInAgain,
        &EndToEnd::Exit,
        &EndToEnd::SecondStartSignsInByItself,
    };
    for (auto step : steps) {
      (this->*step)();
      if (HasFatalFailure()) return;
    }
  }

  DialerSession session_;
  std::unique_ptr<Program> program_;
  dialer_tour::Dialer dialer_;
  std::string lastCall_;
};

TEST_F(EndToEnd, FirstStartToExitThenAnAutomaticSignIn) {
  RunSteps();
}

}  // namespace
