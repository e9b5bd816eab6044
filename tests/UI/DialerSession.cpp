/*
 * Drives one copy of the dialer through its real windows and reads back what it leaves in files,
 * the registry and the test servers. Prepare comes first: it sets the folder and program path that
 * the other members use and removes an old "Phone.ini", so WritePhoneIni has to follow it. Start
 * then launches the copy and looks for the main window, whose handle Item, Dial and the waits
 * share. The free functions take a process id, window or folder instead, so they also serve tests
 * that run the dialer themselves, and several members just forward to them.
 */
#include "DialerSession.h"

#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <shlobj.h>
#include <wininet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "iax2_server_control.h"
#include "test_signal.h"
#include "whole_file.h"
#include "whole_number.h"

namespace dialer_session {

using namespace ui_driver;

namespace {

// The control whose presence marks a window as a message box; FindSignInWindow uses it to rule
// such windows out.
constexpr int kMessageBoxText = 0xFFFF;
// More than the sign-in fields (14) and the number field (34) hold.
constexpr size_t kLongestField = 40;

// A key that is not there only makes its call return an error, which is ignored, so this also
// works on a profile the dialer never used.
void DeleteSettings() {
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\CorvaneApp");
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\QJInstall");
}

// A click toggles the box, so it is sent only when the state differs from the wanted one; the wait
// then confirms that the dialer took it.
bool SetCheck(HWND box, bool on) {
  const auto wanted = [&] { return (CheckState(box) == BST_CHECKED) == on; };
  return wanted() || (Click(box) && WaitUntil(wanted));
}

}  // namespace

bool DialerSession::Prepare(const std::string& name, const std::string& exeName) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  DeleteSettings();
  folder_ = DialerFolder(name);
  exe_ = folder_ + "\\" + exeName;
  // These paths are built from folder_, so the deletions must come after it is set. They keep a
  // test from reading what an earlier run left.
  DeleteFileA(LogPath().c_str());
  DeleteFileA(PhoneIniPath().c_str());
  DeleteFileA(RingFilePath().c_str());
  // The test sound device reads its capture file from the moment the dialer opens it.
  std::string capture = test_signal::EnvPath("QUILLORA_CAPTURE_FILE");
  // A capture file that is already there is kept, so a test can supply its own signal before
  // Prepare; otherwise 8000 zero samples are written.
  if (!FileExists(capture))
    test_signal::WriteRaw(capture, std::vector<int16_t>(8000));
  if (!CopyDialer(exe_))
    return false;
  return web_.Start();
}

void DialerSession::WritePhoneIni(const std::string& webBase) {
  // The namespace must be spelled out: inside the class the member of the same name hides the free
  // function.
  dialer_session::WritePhoneIni(folder_, webBase.empty() ? web_.Base() : webBase);
}

HWND DialerSession::Start(const std::vector<std::string>& env, const std::string& workDir) {
  // Cleared so that a second Start cannot leave the handle of the previous run's window in use.
  main_ = nullptr;
  program_ = std::make_unique<ui_driver::Program>();
  StartOptions options;
  options.env = env;
  options.workDir = workDir;
  if (!program_->Start(exe_, options))
    return nullptr;
  HWND signIn = nullptr;
  // The wait also ends when the program has exited, so a dialer that dies at startup does not use
  // up the whole timeout.
  WaitUntil([&] { return (signIn = SignInWindow()) != nullptr || !program_->Running(); });
  main_ = FindTopWindow(program_->Id(), kTitle);
  return signIn;
}

HWND DialerSession::SignInWindow() const {
  return FindSignInWindow(program_->Id());
}

bool DialerSession::PressLogin(const std::string& account, const std::string& pin,
                               bool remember, bool autoSignin) {
  return dialer_session::PressLogin(SignInWindow(), account, pin, remember, autoSignin);
}

bool DialerSession::WaitSignedIn(const std::string& account) {
  // Start looks for the main window just once and may have missed it, so it is looked for again
  // here.
  if (!main_)
    WaitUntil([&] { return (main_ = FindTopWindow(program_->Id(), kTitle)) != nullptr; });
  return dialer_session::WaitSignedIn(program_->Id(), main_, account);
}

bool DialerSession::SignIn() {
  if (!SignInWindow())
    return false;
  // PressLogin's defaults ask for both boxes unticked, so a box that was ticked before is cleared.
  return PressLogin(kAccount, kPin) && WaitSignedIn();
}

HWND DialerSession::WaitMessageBoxOpen(MessageBoxSeen& seen, DWORD timeoutMs) {
  HWND box = nullptr;
  WaitUntil(
      [&] {
        // The assignment keeps the handle and ends the wait in one go. If no box comes, seen is
        // left as it was.
        for (HWND w : TopWindows(program_->Id()))
          if (FindControl(w, kMessageBoxText))
            return (box = w) != nullptr;
        return false;
      },
      timeoutMs);
  if (box) {
    seen.caption = Text(box);
    seen.text = Text(FindControl(box, kMessageBoxText));
  }
  return box;
}

bool DialerSession::WaitMessageBox(MessageBoxSeen& seen, DWORD timeoutMs) {
  HWND box = WaitMessageBoxOpen(seen, timeoutMs);
  if (!box)
    return false;
  // Posted rather than sent, so the test does not block while the dialer handles the command.
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  WaitUntil([&] { return !IsWindow(box); });
  return true;
}

bool DialerSession::WaitText(int id, const std::string& text, DWORD timeoutMs) const {
  return WaitUntil([&] { return Text(Item(id)) == text; }, timeoutMs);
}

bool DialerSession::Dial(const std::string& number) {
  return ReplaceText(Item(IDC_NUMBER), number) && Click(IDC_DIAL);
}

bool DialerSession::WaitIdle(DWORD timeoutMs) const {
  return WaitUntil([&] { return Text(Item(IDC_STATUS)).empty() && Enabled(Item(IDC_DIAL)); },
                   timeoutMs);
}

bool DialerSession::CloseByButton() {
  DWORD code = 0;
  // The dialer ends with the button's id as its exit code, which tells this exit from other ways
  // of ending.
  return Click(IDC_CLOSE_APP) && program_->WaitExit(kWait, &code) && code == IDC_CLOSE_APP;
}

std::string DialerSession::LogText() const {
  return whole_file::Read(LogPath());
}

std::string DialerSession::PhoneIniText() const {
  return whole_file::Read(PhoneIniPath());
}

DialerSession::~DialerSession() {
  // Valid even if Start was never called, since program_ is created together with the session.
  program_->End();
}

std::string DialerFolder(const std::string& name) {
  std::string folder = test_signal::EnvPath("QUILLORA_BUILD_DIR") + "\\dialer-" + name;
  // Turns a path such as "C:/out" into the DOS form. CreateDirectoryA then makes just the last
  // level, and its failure on an existing folder is ignored.
  std::replace(folder.begin(), folder.end(), '/', '\\');
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

bool CopyDialer(const std::string& exe) {
  const std::string dialer = test_signal::EnvPath("QUILLORA_DIALER");
  // FALSE lets the copy overwrite the one an earlier run left.
  return WaitUntil([&] { return CopyFileA(dialer.c_str(), exe.c_str(), FALSE) != FALSE; });
}

void WritePhoneIni(const std::string& folder, const std::string& webBase) {
  std::string ini = folder + "\\Phone.ini";
  std::string server = "127.0.0.1:" + std::to_string(iax2_server::EnvInt("QUILLORA_IAX2_PORT"));
  // Only the named entry is replaced, so other entries in the file survive. The full path matters:
  // a bare file name would go to the Windows directory.
  WritePrivateProfileStringA("quillora", "SERVERIP", server.c_str(), ini.c_str());
  WritePrivateProfileStringA("quillora", "WEBSERVERIP", webBase.c_str(), ini.c_str());
}

HWND FindSignInWindow(DWORD pid) {
  for (HWND w : TopWindows(pid))
    if (FindControl(w, IDC_LOGIN) && !FindControl(w, kMessageBoxText))
      return w;
  return nullptr;
}

bool PressLogin(HWND signIn, const std::string& account, const std::string& pin, bool remember,
                bool autoSignin) {
  // The chain stops at the first step that fails, so Login is clicked only once both fields and
  // both boxes are set.
  return ReplaceText(FindControl(signIn, IDC_ACCOUNT), account) &&
         ReplaceText(FindControl(signIn, IDC_PIN), pin) &&
         SetCheck(FindControl(signIn, IDC_REMEMBER_PIN), remember) &&
         SetCheck(FindControl(signIn, IDC_AUTO_SIGNIN), autoSignin) &&
         Click(FindControl(signIn, IDC_LOGIN));
}

bool ReplaceText(HWND field, const std::string& text) {
  // Backspaces delete to the left, hence the caret goes to the end first. With "1001" in the
  // field, four of the 40 delete and the rest do nothing; a field that holds more than
  // kLongestField would keep a remainder.
  return PressKey(field, VK_END) && Type(field, std::string(kLongestField, '\b') + text);
}

bool ShowsNumber(const std::string& text, const std::string& number) {
  return whole_number::Holds(text, number);
}

bool WaitSignedIn(DWORD pid, HWND main, const std::string& account) {
  return WaitUntil([&] {
    return Enabled(main) && Text(FindControl(main, IDC_USERNAME)) == account &&
           !FindSignInWindow(pid);
  });
}

std::string ServerControl(const std::string& command) {
  return iax2_server::Control(command);
}

std::string StatusField(const std::string& status, const std::string& key) {
  // The leading space keeps a key from matching the tail of a longer one. In "x state=answered
  // y=1" the match is at 1, the value starts at 8 and the next space is at 16, giving "answered".
  // For the last value no space follows, and substr stops at the end of the text.
  std::string needle = " " + key + "=";
  size_t at = status.find(needle);
  if (at == std::string::npos)
    return "";
  at += needle.size();
  return status.substr(at, status.find(' ', at) - at);
}

// "calls=<id>:<dir>:<number>:<state>,..."
std::string CallIdOf(const std::string& number) {
  // The added comma closes the last entry, so the loop sees it too. For "7:in:600:answered" the
  // colons are at 1, 4 and 8, so the number is "600" and the id "7". Later matches overwrite
  // earlier ones. With no calls the single empty entry is skipped and id stays empty.
  std::string calls = StatusField(ServerControl("status"), "calls") + ",";
  std::string id;
  for (size_t at = 0, comma; (comma = calls.find(',', at)) != std::string::npos; at = comma + 1) {
    std::string entry = calls.substr(at, comma - at);  // id:dir:number:state
    size_t c1 = entry.find(':'), c2 = entry.find(':', c1 + 1), c3 = entry.find(':', c2 + 1);
    if (c3 != std::string::npos && entry.substr(c2 + 1, c3 - c2 - 1) == number)
      id = entry.substr(0, c1);
  }
  return id;
}

std::string CallStatus(const std::string& id) {
  return ServerControl("status " + id);
}

bool HasEvent(const std::string& status, const std::string& event) {
  // Commas on both sides make the match cover a whole name: "ANSWER" is not found in ",ANSWERED,".
  std::string events = "," + StatusField(status, "events") + ",";
  return events.find("," + event + ",") != std::string::npos;
}

std::string RingFilePath() {
  char appData[MAX_PATH] = {};
  SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
  return std::string(appData) + "\\Corvane\\temp.mid";
}

bool FileExists(const std::string& path) {
  // True for a folder as well as for a file.
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

long RegNumber(const char* key, const char* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  // The type flag makes a value of another type fail like a missing one, so both give -1.
  if (RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS)
    return -1;
  return static_cast<long>(value);
}

std::string RegText(const char* key, const char* name) {
  char value[300] = {};
  DWORD size = sizeof value - 1;
  if (RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return "<none>";
  return value;
}

bool CallAnswered(const std::string& id) {
  return StatusField(CallStatus(id), "state") == "answered";
}

std::string WineStderrText() {
  const std::string path = test_signal::EnvPath("QUILLORA_WINE_STDERR");
  if (!whole_file::Exists(path))
    ADD_FAILURE() << "no standard error file " << path;
  return whole_file::Read(path);
}

std::string HttpGet(const std::string& url) {
  std::string page;
  HINTERNET session = InternetOpenA("test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  if (!session)
    return page;
  HINTERNET request = InternetOpenUrlA(session, url.c_str(), nullptr, 0,
                                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  if (request) {
    char buffer[4096];
    DWORD got = 0;
    // WinINet reports the end of the body as a successful read of 0 bytes. A read that fails also
    // ends the loop, and the part received so far is returned.
    while (InternetReadFile(request, buffer, sizeof buffer, &got) && got > 0)
      page.append(buffer, got);
    InternetCloseHandle(request);
  }
  InternetCloseHandle(session);
  return page;
}

std::string CallLogPage(const std::string& webBase, const std::string& account) {
  // webBase must end with a slash, as none is added here.
  return HttpGet(webBase + "user_calllog.php?accnumber=" + account);
}

}  // namespace dialer_session
