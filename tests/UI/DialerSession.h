// One dialer run for the window tests of the sign-in and the call handling: a copy of the
// dialer in a folder of the test's own (with its "Phone.ini" and log), the web-service test
// server, and the IAX2 test server that with_server.py started around the test program.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "WebServerProcess.h"
#include "ui_driver.h"

namespace dialer_session {

constexpr char kAccount[] = "1001";
constexpr char kPin[] = "4826";  // the IAX2 server's PIN of the demo account
constexpr char kSilentAccount[] = "1002";  // the web service knows it; the voice server never answers

// Items of the main window and the sign-in window.
constexpr int kDial = 1016;
constexpr int kClear = 1018;
constexpr int kUser = 1023;
constexpr int kStatus = 1026;
constexpr int kMuteMic = 1027;
constexpr int kMicSlider = 1117;
constexpr int kSpeakerSlider = 1118;
constexpr int kNumber = 1074;
constexpr int kBalance = 1094;
constexpr int kCallTime = 1098;
constexpr int kCloseApp = 1106;
constexpr int kAccountField = 1020;
constexpr int kPinField = 1021;
constexpr int kRememberPin = 1091;
constexpr int kAutoSignin = 1092;
constexpr int kLogin = 1127;

// A message box the dialer shows: its caption and text.
struct MessageBoxSeen {
  std::string caption;
  std::string text;
};

class DialerSession {
 public:
  // Empties the dialer's registry settings (a fresh profile) and prepares the run folder.
  bool Prepare(const std::string& name);
  // "Phone.ini" naming the voice server and the web service (empty: the test server's).
  void WritePhoneIni(const std::string& webBase = "");
  WebServerProcess& Web() { return web_; }

  // Starts the dialer (env: "NAME=value" over the test's own) and waits for its sign-in
  // window; none when it did not come.
  HWND Start(const std::vector<std::string>& env = {});
  ui_driver::Program& Program() { return *program_; }
  HWND Main() const { return main_; }
  HWND SignInWindow() const;

  // Types account and PIN (with WM_SETTEXT), ticks the boxes as asked and presses Login.
  void PressLogin(const std::string& account, const std::string& pin, bool remember = false,
                  bool autoSignin = false);
  // Waits until the main window is enabled and shows the account; the sign-in window is gone.
  bool WaitSignedIn(const std::string& account = kAccount);
  bool SignIn();

  // Waits for a message box, reads it and closes it.
  bool WaitMessageBox(MessageBoxSeen& seen, DWORD timeoutMs = ui_driver::kWait);

  // The main window's item.
  HWND Item(int id) const { return ui_driver::FindControl(main_, id); }
  bool WaitText(int id, const std::string& text, DWORD timeoutMs = ui_driver::kWait) const;
  // Places a call from the number field.
  void Dial(const std::string& number);
  // Back to idle: status line empty and the Dial button enabled.
  bool WaitIdle(DWORD timeoutMs = ui_driver::kWait) const;

  // Ends the dialer through its Close button (it saves), or at once.
  bool CloseByButton();
  // Every file the dialer writes in its folder, read whole.
  std::string LogText() const;
  std::string PhoneIniText() const;
  const std::string& Folder() const { return folder_; }

  ~DialerSession();

 private:
  std::string folder_;  // DOS path of the run folder
  std::string exe_;
  WebServerProcess web_;
  std::unique_ptr<ui_driver::Program> program_ = std::make_unique<ui_driver::Program>();
  HWND main_ = nullptr;
};

// The pieces of a sign-in from outside, for tests that run the dialer themselves.
// "Phone.ini" in the folder naming the IAX2 test server and a web service.
void WritePhoneIni(const std::string& folder, const std::string& webBase);
HWND FindSignInWindow(DWORD pid);
void PressLogin(HWND signIn, const std::string& account, const std::string& pin,
                bool remember = false, bool autoSignin = false);
// The main window enabled and showing the account, the sign-in window gone.
bool WaitSignedIn(DWORD pid, HWND main, const std::string& account = kAccount);

// One command on the IAX2 test server's control port and its reply.
std::string ServerControl(const std::string& command);
// The value of key=value in a status reply, or empty.
std::string StatusField(const std::string& status, const std::string& key);
// The id of the server's last call with this number, or empty.
std::string CallIdOf(const std::string& number);
std::string CallStatus(const std::string& id);
// The call's status lists this event (HANGUP, REJECT, ANSWER, ...).
bool HasEvent(const std::string& status, const std::string& event);
// The ring-tone file of the user ("<application data>\Corvane\temp.mid").
std::string RingFilePath();
bool FileExists(const std::string& path);
// A DWORD under HKEY_CURRENT_USER, or -1.
long RegNumber(const char* key, const char* name);
std::string ReadFileText(const std::string& path);
// The call-log page of an account from the web service.
std::string CallLogPage(const std::string& webBase, const std::string& account);

}  // namespace dialer_session
