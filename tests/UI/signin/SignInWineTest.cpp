// The sign-in window of the real dialer, driven from outside against the test servers.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "DialerSession.h"
#include "whole_file.h"

namespace {

using namespace dialer_session;
using namespace ui_driver;

constexpr char kUserDetailsKey[] = "Software\\CorvaneApp\\UserDetails";
constexpr char kSoundMapperKey[] = "Software\\Microsoft\\Multimedia\\Sound Mapper";

void SetSoundMapper(const char* name, const std::string& text) {
  RegSetKeyValueA(HKEY_CURRENT_USER, kSoundMapperKey, name, REG_SZ, text.c_str(),
                  static_cast<DWORD>(text.size() + 1));
}

std::string RegBytes(const char* name) {
  char value[300] = {};
  DWORD size = sizeof value;
  if (RegGetValueA(HKEY_CURRENT_USER, kUserDetailsKey, name, RRF_RT_ANY, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return "";
  return std::string(value, size);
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
    EXPECT_FALSE(ShowsNumber(log, kPin));
    ASSERT_TRUE(dialer_.CloseByButton());
    EXPECT_NE(dialer_.PhoneIniText().find("SERVERIP"), std::string::npos);
    EXPECT_FALSE(ShowsNumber(dialer_.PhoneIniText(), kPin));
  }

  DialerSession dialer_;
};

TEST_F(SignIn, FreshProfileSignsInWithTheAccountWithoutItsBlanks) {
  HWND signIn = dialer_.Start();
  ASSERT_NE(signIn, nullptr);
  EXPECT_EQ(Text(signIn), "Login");
  ASSERT_NE(dialer_.Main(), nullptr);
  EXPECT_FALSE(Enabled(dialer_.Main()));
  EXPECT_EQ(Text(FindControl(signIn, IDC_ACCOUNT)), "");
  EXPECT_EQ(CheckState(FindControl(signIn, IDC_REMEMBER_PIN)), BST_UNCHECKED);
  EXPECT_EQ(CheckState(FindControl(signIn, IDC_AUTO_SIGNIN)), BST_UNCHECKED);
  // The PIN is typed as dots, never shown.
  EXPECT_NE(Send(FindControl(signIn, IDC_PIN), EM_GETPASSWORDCHAR).value_or(0), 0);
  SaveScreenshot(CaptureWindow(signIn), "SignIn", "fresh-profile");

  ASSERT_TRUE(dialer_.PressLogin("1 0 0 1", kPin));
  ASSERT_TRUE(dialer_.WaitSignedIn("1001"));
  EXPECT_TRUE(dialer_.WaitText(IDC_BALANCE, "12.50"));
  EXPECT_TRUE(Enabled(dialer_.Item(IDC_DIAL)));
  EXPECT_TRUE(Enabled(dialer_.Item(IDC_NUMBER)));
  SaveScreenshot(CaptureWindow(dialer_.Main()), "SignIn", "signed-in");
  EXPECT_EQ(RegText(kUserDetailsKey, "UserName"), "1001");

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
      {"10/01", kPin, "Login",
       "Your account number cannot contain the characters \":\", \"@\" or \"/\". Please check "
       "your account number."},
  };
  HWND signIn = dialer_.Start();
  ASSERT_NE(signIn, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.account) + " / " + c.pin);
    ASSERT_TRUE(dialer_.PressLogin(c.account, c.pin));
    MessageBoxSeen box;
    ASSERT_TRUE(dialer_.WaitMessageBox(box));
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.text, c.text);
    EXPECT_TRUE(WaitUntil([&] { return Enabled(FindControl(signIn, IDC_LOGIN)); }));
    EXPECT_EQ(Text(signIn), "Login");
    EXPECT_FALSE(Enabled(dialer_.Main()));
  }
  // The refused PIN with ":" went nowhere: not to the log, not to the registry.
  ASSERT_TRUE(whole_file::Exists(dialer_.LogPath()));
  EXPECT_EQ(dialer_.LogText().find("48:26"), std::string::npos);
  ASSERT_TRUE(dialer_.PressLogin(kAccount, kPin));
  EXPECT_TRUE(dialer_.WaitSignedIn());
  CloseAndExpectPinInNoFile();
}

// The voice server never answers: the wait ends at its bound with the connection message.
// The wait takes no message from the queue; one sent meanwhile is answered after it.
TEST_F(SignIn, SilentVoiceServerEndsTheWaitWithTheConnectionMessage) {
  HWND signIn = dialer_.Start();
  ASSERT_NE(signIn, nullptr);
  ASSERT_TRUE(dialer_.PressLogin(kSilentAccount, kPin));
  HWND login = FindControl(signIn, IDC_LOGIN);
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

// Close, Esc or the system Close (Alt+F4, as the close box) before any sign-in end the
// program, which saves nothing and gives back the sound devices it was handed.
TEST_F(SignIn, ClosingTheSignInWindowEndsTheProgram) {
  struct {
    const char* name;
    bool (*take)(HWND signIn);
  } ways[] = {
      {"Close", [](HWND w) { return Click(FindControl(w, IDCANCEL)); }},
      {"Esc", [](HWND w) { return PressKey(FindControl(w, IDC_ACCOUNT), VK_ESCAPE); }},
      {"Alt+F4", [](HWND w) { return PressAltKey(w, VK_F4); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    SetSoundMapper("Playback", "old playback");
    SetSoundMapper("Record", "old record");
    HWND signIn = dialer_.Start();
    ASSERT_NE(signIn, nullptr);
    // The launcher's hand-over of the devices it switched to the handset.
    const std::string names("A*B\0", 4);
    COPYDATASTRUCT copy = {0, static_cast<DWORD>(names.size()), const_cast<char*>(names.data())};
    ASSERT_EQ(Send(dialer_.Main(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), TRUE);
    ASSERT_TRUE(way.take(signIn));
    DWORD code = 1;
    ASSERT_TRUE(dialer_.Program().WaitExit(kWait, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(RegText(kUserDetailsKey, "UserName"), "<none>");
    EXPECT_EQ(RegText(kSoundMapperKey, "Playback"), "A");
    EXPECT_EQ(RegText(kSoundMapperKey, "Record"), "B");
  }
}

TEST_F(SignIn, UnreachableWebServiceIsARequestNotSent) {
  // A port nothing listens on: the web service's, once it has stopped.
  std::string base = dialer_.Web().Base();
  ASSERT_TRUE(dialer_.Web().Stop()) << "the web server did not end";
  dialer_.WritePhoneIni(base);
  ASSERT_NE(dialer_.Start(), nullptr);
  ASSERT_TRUE(dialer_.PressLogin(kAccount, kPin));
  MessageBoxSeen box;
  ASSERT_TRUE(dialer_.WaitMessageBox(box));
  EXPECT_EQ(box.caption, "Error");
  EXPECT_EQ(box.text, "Login request could not be sent");
}

// Started from a folder whose path the system's code page cannot hold, the dialer would
// read "Phone.ini" from a mangled path (so from nowhere, and sign in to the built-in
// server): it says so and does not start.
TEST_F(SignIn, ProgramFolderThatCannotBeReadRefusesToStart) {
  // Thai and Chinese: no single-byte or East Asian code page holds both.
  const std::wstring name = L"\u0E01\u4E2D";
  BOOL lossy = FALSE;
  if (GetACP() == CP_UTF8 ||
      (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(), -1, nullptr, 0, nullptr,
                           &lossy) > 0 &&
       !lossy))
    GTEST_SKIP() << "the code page holds the folder's name";
  std::wstring runFolder(dialer_.Folder().begin(), dialer_.Folder().end());
  std::wstring folder = runFolder + L"\\" + name;
  std::wstring exe = folder + L"\\quilloraMain.exe";
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW((runFolder + L"\\quilloraMain.exe").c_str(), exe.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((runFolder + L"\\Phone.ini").c_str(), (folder + L"\\Phone.ini").c_str(),
                        FALSE));

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::wstring command = L"\"" + exe + L"\"";
  ASSERT_TRUE(CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                             folder.c_str(), &startup, &process));
  HWND box = nullptr;
  bool refused = WaitUntil([&] {
    for (HWND w : TopWindows(process.dwProcessId))
      if (FindControl(w, 0xFFFF))
        return (box = w) != nullptr;
    return false;
  });
  bool started = FindSignInWindow(process.dwProcessId) != nullptr;
  std::string text = refused ? Text(FindControl(box, 0xFFFF)) : "";
  if (refused) {
    EXPECT_EQ(Text(box), "quillora");
    EXPECT_EQ(text,
              "quillora cannot read the path of the folder it was started from, so it cannot "
              "find its settings file \"Phone.ini\".\n\nPlease install quillora in a folder "
              "whose path holds only characters of the system's language.");
    SaveScreenshot(CaptureWindow(box), "SignIn", "folder-unreadable");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  }
  DWORD code = 0;
  bool ended = WaitForSingleObject(process.hProcess, kWait) == WAIT_OBJECT_0 &&
               GetExitCodeProcess(process.hProcess, &code);
  if (!ended)
    TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ASSERT_TRUE(refused) << (started ? "the dialer started" : "no message came");
  EXPECT_FALSE(started);
  ASSERT_TRUE(ended);
  EXPECT_EQ(code, 1u);
}

// With the PIN remembered and automatic sign-in stored, the caption counts down and Login
// is pressed by itself; a Login pressed during the countdown stops it, even one refused.
TEST_F(SignIn, AutomaticSignInCountsDownAndAManualLoginStopsIt) {
  ASSERT_NE(dialer_.Start(), nullptr);
  ASSERT_TRUE(dialer_.PressLogin(kAccount, kPin, true, true));
  ASSERT_TRUE(dialer_.WaitSignedIn());
  ASSERT_TRUE(dialer_.CloseByButton());
  // Kept protected, never in the clear.
  EXPECT_FALSE(RegBytes("Password").empty());
  EXPECT_FALSE(ShowsNumber(RegBytes("Password"), kPin));

  HWND signIn = dialer_.Start();
  ASSERT_NE(signIn, nullptr);
  EXPECT_EQ(CheckState(FindControl(signIn, IDC_REMEMBER_PIN)), BST_CHECKED);
  EXPECT_EQ(CheckState(FindControl(signIn, IDC_AUTO_SIGNIN)), BST_CHECKED);
  EXPECT_TRUE(WaitUntil([&] { return Text(signIn) == "Connecting in 2 sec(s)"; }));
  EXPECT_TRUE(WaitUntil([&] { return Text(signIn) == "Connecting in 1 sec(s)"; }));
  ASSERT_TRUE(dialer_.WaitSignedIn());
  ASSERT_TRUE(dialer_.CloseByButton());

  // The account rubbed out and Login clicked during the countdown: refused. Had the countdown
  // gone on, it would press Login again within its remaining seconds and be refused again.
  signIn = dialer_.Start();
  ASSERT_NE(signIn, nullptr);
  HWND account = FindControl(signIn, IDC_ACCOUNT);
  ASSERT_TRUE(ReplaceText(account, ""));
  ASSERT_TRUE(WaitUntil([&] { return Text(signIn).rfind("Connecting in", 0) == 0; }));
  ASSERT_TRUE(Click(FindControl(signIn, IDC_LOGIN)));
  MessageBoxSeen box;
  ASSERT_TRUE(dialer_.WaitMessageBox(box));
  EXPECT_EQ(box.text, "Please enter your account number to login.");
  EXPECT_EQ(Text(signIn), "Login");
  // Absence over the countdown's whole length and more (three ticks of a second).
  EXPECT_FALSE(dialer_.WaitMessageBox(box, 5000)) << "the countdown went on: " << box.text;
  EXPECT_EQ(Text(signIn), "Login");

  ASSERT_TRUE(dialer_.PressLogin(kAccount, kPin, true, true));
  ASSERT_TRUE(dialer_.WaitSignedIn());
  CloseAndExpectPinInNoFile();
}

}  // namespace
