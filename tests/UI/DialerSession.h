// One dialer run for the window tests of the sign-in and the call handling: a copy of the
// dialer in a folder of the test's own (with its "Phone.ini" and log), the web-service test
// server, and the IAX2 test server that with_server.py started around the test program.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "WebServerProcess.h"
#include "resource.h"
#include "ui_driver.h"

namespace dialer_session {

constexpr char kAccount[] = "1001";
constexpr char kPin[] = "4826";  // the IAX2 server's PIN of the demo account
constexpr char kSilentAccount[] = "1002";  // the web service knows it; the voice server never answers

constexpr char kTitle[] = "quillora";
constexpr char kVolumeKey[] = "Software\\CorvaneApp\\VolumeDetails";

// A message box the dialer shows: its caption and text.
struct MessageBoxSeen {
  std::string caption;
  std::string text;
};

class DialerSession {
 public:
  // Empties the dialer's registry settings (a fresh profile) and prepares the run folder.
  // The dialer runs as exeName in that folder.
  bool Prepare(const std::string& name, const std::string& exeName = "quilloraMain.exe");
  // "Phone.ini" naming the voice server and the web service (empty: the test server's).
  void WritePhoneIni(const std::string& webBase = "");
  WebServerProcess& Web() { return web_; }

  // Starts the dialer (env: "NAME=value" over the test's own; workDir: its current folder,
  // else the test's) and waits for its sign-in window; none when it did not come.
  HWND Start(const std::vector<std::string>& env = {}, const std::string& workDir = "");
  ui_driver::Program& Program() { return *program_; }
  HWND Main() const { return main_; }
  HWND SignInWindow() const;

  // Types account and PIN, ticks the boxes as asked and clicks Login, as a user does.
  bool PressLogin(const std::string& account, const std::string& pin, bool remember = false,
                  bool autoSignin = false);
  // Waits until the main window is enabled and shows the account; the sign-in window is gone.
  bool WaitSignedIn(const std::string& account = kAccount);
  bool SignIn();

  // Waits for a message box and reads it; it stays open. None when none came.
  HWND WaitMessageBoxOpen(MessageBoxSeen& seen, DWORD timeoutMs = ui_driver::kWait);
  // Waits for a message box, reads it and closes it.
  bool WaitMessageBox(MessageBoxSeen& seen, DWORD timeoutMs = ui_driver::kWait);

  // The main window's item.
  HWND Item(int id) const { return ui_driver::FindControl(main_, id); }
  // A real click on the main window's item.
  bool Click(int id) const { return ui_driver::Click(Item(id)); }
  bool WaitText(int id, const std::string& text, DWORD timeoutMs = ui_driver::kWait) const;
  // Types the number into the number field and clicks Dial.
  bool Dial(const std::string& number);
  // Back to idle: status line empty and the Dial button enabled.
  bool WaitIdle(DWORD timeoutMs = ui_driver::kWait) const;

  // Ends the dialer through a click on its Close button (it saves); true once it ended with
  // the button's exit code.
  bool CloseByButton();
  // Every file the dialer writes in its folder, and its text read whole (empty while the
  // file is missing: a check that something is not in it asks `whole_file::Exists` first).
  std::string LogPath() const { return folder_ + "\\quilloraMain_log.txt"; }
  std::string PhoneIniPath() const { return folder_ + "\\Phone.ini"; }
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

// "dialer-<name>" in the suite's own run folder, made if missing: suites run side by side from
// one build folder, and each dialer reads the "Phone.ini" beside it.
std::string DialerFolder(const std::string& name);
// The dialer under test copied to exe; the last test's dialer, still on its way out on a
// loaded machine, may hold the file for a while.
bool CopyDialer(const std::string& exe);

// The pieces of a sign-in from outside, for tests that run the dialer themselves.
// "Phone.ini" in the folder naming the IAX2 test server and a web service.
void WritePhoneIni(const std::string& folder, const std::string& webBase);
HWND FindSignInWindow(DWORD pid);
bool PressLogin(HWND signIn, const std::string& account, const std::string& pin,
                bool remember = false, bool autoSignin = false);
// Replaces a field's text as a user does: the caret to the end, the old text rubbed out
// (a password field cannot be read, so as many characters as any field here holds), the new
// text typed.
bool ReplaceText(HWND field, const std::string& text);
// The PIN, or any number, as a number of its own in a text (a log line's counter aside).
bool ShowsNumber(const std::string& text, const std::string& number);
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
// A string under HKEY_CURRENT_USER, or "<none>".
std::string RegText(const char* key, const char* name);
// The server has answered the call.
bool CallAnswered(const std::string& id);
// The Unix standard error of everything under the suite, which the suite's command sends to
// a file before the suite starts: a missing file fails the test.
std::string WineStderrText();
// The body of one uncached GET, or empty.
std::string HttpGet(const std::string& url);
// The call-log page of an account from the web service.
std::string CallLogPage(const std::string& webBase, const std::string& account);

}  // namespace dialer_session
