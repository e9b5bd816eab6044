// The sign-in window of the real dialer, driven from outside against the test servers.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "DialerSession.h"

namespace {

using namespace dialer_session;
using namespace ui_driver;

constexpr char kUserDetailsKey[] = "Software\\CorvaneApp\\UserDetails";

std::string RegBytes(const char* name) {
  char value[300] = {};
  DWORD size = sizeof value;
  if (RegGetValueA(HKEY_CURRENT_USER, kUserDetailsKey, name, RRF_RT_ANY, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return "";
  return std::string(value, size);
}

std::string RegText(const char* name) {
  char value[300] = {};
  DWORD size = sizeof value - 1;
  if (RegGetValueA(HKEY_CURRENT_USER, kUserDetailsKey, name, RRF_RT_REG_SZ, nullptr, value,
                   &size) != ERROR_SUCCESS)
    return "<none>";
  return value;
}

class SignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialer_.Prepare("sign-in")) << dialer_.Web().Error();
    dialer_.WritePhoneIni();
  }

  // Closes the dialer; the PIN reached no file it wrote. The log is read first: the close
  // empties it.
  void CloseAndExpectPinInNoFile() {
    // The registration's status line is logged when the UI thread takes the event, which may
    // come just after the signed-in window shows.
    std::string log;
    EXPECT_TRUE(WaitUntil([&] {
      log = dialer_.LogText();
      return log.find("Soft Phone: STATUS") != std::string::npos;
    })) << "the log was not written";
    EXPECT_EQ(log.find(kPin), std::string::npos);
    ASSERT_TRUE(dialer_.CloseByButton());
    EXPECT_NE(dialer_.PhoneIniText().find("SERVERIP"), std::string::npos);
    EXPECT_EQ(dialer_.PhoneIniText().find(kPin), std::string::npos);
  }

  DialerSession dialer_;
};

TEST_F(SignIn, FreshProfileSignsInWithTheAccountWithoutItsBlanks) {
  HWND signIn = dialer_.Start();
  ASSERT_NE(signIn, nullptr);
  EXPECT_EQ(Text(signIn), "Login");
  ASSERT_NE(dialer_.Main(), nullptr);
  EXPECT_FALSE(Enabled(dialer_.Main()));
  EXPECT_EQ(Text(FindControl(signIn, kAccountField)), "");
  EXPECT_EQ(CheckState(FindControl(signIn, kRememberPin)), BST_UNCHECKED);
  EXPECT_EQ(CheckState(FindControl(signIn, kAutoSignin)), BST_UNCHECKED);
  // The PIN is typed as dots, never shown.
  EXPECT_NE(Send(FindControl(signIn, kPinField), EM_GETPASSWORDCHAR), 0);
  SaveScreenshot(CaptureWindow(signIn), "SignIn", "fresh-profile");

  dialer_.PressLogin("1 0 0 1", kPin);
  ASSERT_TRUE(dialer_.WaitSignedIn("1001"));
  EXPECT_TRUE(dialer_.WaitText(kBalance, "12.50"));
  EXPECT_TRUE(Enabled(dialer_.Item(kDial)));
  EXPECT_TRUE(Enabled(dialer_.Item(kNumber)));
  SaveScreenshot(CaptureWindow(dialer_.Main()), "SignIn", "signed-in");
  EXPECT_EQ(RegText("UserName"), "1001");

  CloseAndExpectPinInNoFile();
}

// Every refusal leaves the window open, its Login button enabled and its caption "Login",
// ready for the next try; a PIN the dial string cannot carry is never sent.
TEST_F(SignIn, RefusalsLeaveTheWindowReadyForAnotherTry) {
  struct {
    const char* account;
    const char* pin;
    const char* caption;
    const char* text;
  } cases[] = {
      {"1001", "1111", "Login", "Invalid Login or Password, Please verify."},
      {"9999", kPin, "Error", "Invalid account number"},
      {"   ", kPin, "Login", "Please enter your account number to login."},
      {"1001", "   ", "Login", "Please enter your PIN to login."},
      {"1001", "48:26", "Login",
       "Your PIN cannot contain the characters \":\", \"@\" or \"/\". Please check your PIN."},
      {"1001", "4826@x", "Login",
       "Your PIN cannot contain the characters \":\", \"@\" or \"/\". Please check your PIN."},
  };
  HWND signIn = dialer_.Start();
  ASSERT_NE(signIn, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.account) + " / " + c.pin);
    dialer_.PressLogin(c.account, c.pin);
    MessageBoxSeen box;
    ASSERT_TRUE(dialer_.WaitMessageBox(box));
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.text, c.text);
    EXPECT_TRUE(WaitUntil([&] { return Enabled(FindControl(signIn, kLogin)); }));
    EXPECT_EQ(Text(signIn), "Login");
    EXPECT_FALSE(Enabled(dialer_.Main()));
  }
  // The refused PIN with ":" went nowhere: not to the log, not to the registry.
  EXPECT_EQ(dialer_.LogText().find("48:26"), std::string::npos);
  dialer_.PressLogin(kAccount, kPin);
  EXPECT_TRUE(dialer_.WaitSignedIn());
  CloseAndExpectPinInNoFile();
}

// The voice server never answers: the wait ends at its bound with the connection message.
// The wait takes no message from the queue; one sent meanwhile is answered after it.
TEST_F(SignIn, SilentVoiceServerEndsTheWaitWithTheConnectionMessage) {
  HWND signIn = dialer_.Start();
  ASSERT_NE(signIn, nullptr);
  dialer_.PressLogin(kSilentAccount, kPin);
  HWND login = FindControl(signIn, kLogin);
  ASSERT_TRUE(WaitUntil([&] { return !Enabled(login); }));
  EXPECT_EQ(Text(signIn), "Login");
  MessageBoxSeen box;
  ASSERT_TRUE(dialer_.WaitMessageBox(box, 2 * kWait));
  EXPECT_EQ(box.caption, "Login");
  EXPECT_EQ(box.text,
            "Error while connecting to the server. Please check your internet connection \n"
            " or the availability of the default port.");
  EXPECT_TRUE(Enabled(login));
  EXPECT_FALSE(Enabled(dialer_.Main()));
}

// Close, Esc or the close box before any sign-in end the program, which saves nothing.
TEST_F(SignIn, ClosingTheSignInWindowEndsTheProgram) {
  for (UINT way : {0u, UINT(VK_ESCAPE), UINT(WM_CLOSE)}) {
    SCOPED_TRACE(way);
    HWND signIn = dialer_.Start();
    ASSERT_NE(signIn, nullptr);
    if (way == VK_ESCAPE)
      PostKey(FindControl(signIn, kAccountField), VK_ESCAPE);
    else if (way == WM_CLOSE)
      PostMessageA(signIn, WM_SYSCOMMAND, SC_CLOSE, 0);
    else
      PostButtonClick(FindControl(signIn, IDCANCEL));
    DWORD code = 1;
    ASSERT_TRUE(dialer_.Program().WaitExit(kWait, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(RegText("UserName"), "<none>");
  }
}

TEST_F(SignIn, UnreachableWebServiceIsARequestNotSent) {
  // A port nothing listens on: the web service's, once it has stopped.
  std::string base = dialer_.Web().Base();
  dialer_.Web().Stop();
  dialer_.WritePhoneIni(base);
  ASSERT_NE(dialer_.Start(), nullptr);
  dialer_.PressLogin(kAccount, kPin);
  MessageBoxSeen box;
  ASSERT_TRUE(dialer_.WaitMessageBox(box));
  EXPECT_EQ(box.caption, "Error");
  EXPECT_EQ(box.text, "Login request could not be sent");
}

// With the PIN remembered and automatic sign-in stored, the caption counts down and Login
// is pressed by itself; a Login pressed during the countdown stops it.
TEST_F(SignIn, AutomaticSignInCountsDownAndAManualLoginStopsIt) {
  ASSERT_NE(dialer_.Start(), nullptr);
  dialer_.PressLogin(kAccount, kPin, true, true);
  ASSERT_TRUE(dialer_.WaitSignedIn());
  ASSERT_TRUE(dialer_.CloseByButton());
  // Kept protected, never in the clear.
  EXPECT_FALSE(RegBytes("Password").empty());
  EXPECT_EQ(RegBytes("Password").find(kPin), std::string::npos);

  HWND signIn = dialer_.Start();
  ASSERT_NE(signIn, nullptr);
  EXPECT_EQ(CheckState(FindControl(signIn, kRememberPin)), BST_CHECKED);
  EXPECT_EQ(CheckState(FindControl(signIn, kAutoSignin)), BST_CHECKED);
  EXPECT_TRUE(WaitUntil([&] { return Text(signIn) == "Connecting in 2 sec(s)"; }));
  EXPECT_TRUE(WaitUntil([&] { return Text(signIn) == "Connecting in 1 sec(s)"; }));
  ASSERT_TRUE(dialer_.WaitSignedIn());
  ASSERT_TRUE(dialer_.CloseByButton());

  signIn = dialer_.Start();
  ASSERT_NE(signIn, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Text(signIn) == "Connecting in 2 sec(s)"; }));
  PostButtonClick(FindControl(signIn, kLogin));
  ASSERT_TRUE(dialer_.WaitSignedIn());
  CloseAndExpectPinInNoFile();
}

}  // namespace
