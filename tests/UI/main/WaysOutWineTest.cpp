// The ways out of the real dialer, idle and during a call, taken from outside as a user
// would: the program ends by itself with the way's exit code, a call is hung up at the server,
// and the levels, mute states and recent numbers are kept.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <ostream>
#include <string>

#include "DialerSession.h"
#include "whole_file.h"

namespace {

using namespace dialer_session;
using namespace ui_driver;

struct WayOut {
  const char* name;
  bool (*take)(DialerSession&);
  DWORD exitCode;
};

const WayOut kWays[] = {
    {"CloseButton", [](DialerSession& d) { return d.Click(IDC_CLOSE_APP); }, IDC_CLOSE_APP},
    {"AltF4", [](DialerSession& d) { return PressAltKey(d.Main(), VK_F4); }, 0},
    // What the taskbar's Close sends: the message itself is the way out.
    {"SystemClose",
     [](DialerSession& d) { return PostMessageA(d.Main(), WM_SYSCOMMAND, SC_CLOSE, 0) != FALSE; },
     0},
};

struct Case {
  WayOut way;
  bool inCall;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.way.name << (c.inCall ? " in a call" : " idle");
}

void WriteFile(const std::string& path, const char* text) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fputs(text, f);
    std::fclose(f);
  }
}

class WaysOut : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialer_.Prepare("ways-out")) << dialer_.Web().Error();
    dialer_.WritePhoneIni();
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    current_ = std::string(temp) + "quillora-ways-out";
    CreateDirectoryA(current_.c_str(), nullptr);
  }

  void TearDown() override {
    DeleteFileA((current_ + "\\search.htm").c_str());
    RemoveDirectoryA(current_.c_str());
  }

  // Unix standard error of everything under the test since it began.
  std::string StderrSinceStart() const {
    return WineStderrText().substr(stderrStart_);
  }

  DialerSession dialer_;
  std::string current_;  // the dialer's current folder, not its program folder
  size_t stderrStart_ = WineStderrText().size();
};

// "search.htm" goes from the program's folder, never from the current one.
TEST_P(WaysOut, EndsHangsUpAndSaves) {
  const Case& c = GetParam();
  const std::string programPage = dialer_.Folder() + "\\search.htm";
  const std::string currentPage = current_ + "\\search.htm";
  WriteFile(programPage, "<html></html>");
  WriteFile(currentPage, "<html></html>");
  ASSERT_NE(dialer_.Start({}, current_), nullptr);
  ASSERT_TRUE(dialer_.SignIn());
  HWND mute = dialer_.Item(IDC_MUTE_MIC);
  ASSERT_TRUE(dialer_.Click(IDC_MUTE_MIC));
  ASSERT_TRUE(WaitUntil([&] { return CheckState(mute) == BST_CHECKED; }));
  std::string id;
  if (c.inCall) {
    ASSERT_TRUE(dialer_.Dial("600"));
    ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
    ASSERT_TRUE(dialer_.WaitText(IDC_CALL_TIME, "00:01"));
    id = CallIdOf("600");
    ASSERT_FALSE(id.empty());
  }

  ASSERT_TRUE(c.way.take(dialer_));
  DWORD code = 99;
  ASSERT_TRUE(dialer_.Program().WaitExit(kWait, &code)) << "the dialer did not end";
  EXPECT_EQ(code, c.way.exitCode);

  if (c.inCall) {
    EXPECT_TRUE(WaitUntil([&] { return HasEvent(CallStatus(id), "HANGUP"); })) << CallStatus(id);
    // The recent number is the number alone: no account, PIN or server.
    char call0[64] = {};
    const std::string ini = dialer_.PhoneIniPath();
    GetPrivateProfileStringA("quillora", "Call0", "", call0, sizeof call0, ini.c_str());
    EXPECT_STREQ(call0, "600");
  }
  // The engine's processing thread was stopped and joined, not cut off by the exit.
  EXPECT_EQ(StderrSinceStart().find("processing thread did not stop in time"), std::string::npos);
  ASSERT_TRUE(whole_file::Exists(dialer_.PhoneIniPath()));
  EXPECT_FALSE(ShowsNumber(dialer_.PhoneIniText(), kPin));

  // The levels and mute states are kept for the next run. (The levels given back to the
  // mixer cannot be read from here: Wine keeps a process's mixer levels to itself.)
  EXPECT_EQ(RegNumber(kVolumeKey, "MIC_MUTE"), 1);
  EXPECT_EQ(RegNumber(kVolumeKey, "MICVOLUME"), 0);
  EXPECT_EQ(RegNumber(kVolumeKey, "SPK_MUTE"), 0);
  EXPECT_GT(RegNumber(kVolumeKey, "SPKVOLUME"), 0);
  EXPECT_FALSE(FileExists(programPage));
  EXPECT_TRUE(FileExists(currentPage));
}

constexpr char kSoundMapperKey[] = "Software\\Microsoft\\Multimedia\\Sound Mapper";

void SetSoundMapper(const char* name, const char* value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kSoundMapperKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) == ERROR_SUCCESS) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(std::strlen(value) + 1));
    RegCloseKey(key);
  }
}

// The Windows session ends (sign-out, restart) with the dialer open: Wine's wineboot sends
// every window WM_QUERYENDSESSION and WM_ENDSESSION, then ends the processes.
bool EndTheSession() {
  char command[] = "wineboot.exe --end-session";
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                      &process))
    return false;
  CloseHandle(process.hThread);
  const bool ended = WaitForSingleObject(process.hProcess, kWait) == WAIT_OBJECT_0;
  CloseHandle(process.hProcess);
  return ended;
}

TEST_F(WaysOut, SessionEndInACallHangsUpSavesAndGivesTheDevicesBack) {
  SetSoundMapper("Playback", "handset out");
  SetSoundMapper("Record", "handset in");
  ASSERT_NE(dialer_.Start({}, current_), nullptr);
  // The launcher's hand-over of the devices it switched to the handset.
  const std::string names("Speakers*Microphone\0", 20);
  COPYDATASTRUCT copy = {0, static_cast<DWORD>(names.size()), const_cast<char*>(names.data())};
  ASSERT_EQ(Send(dialer_.Main(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), TRUE);
  ASSERT_TRUE(dialer_.SignIn());
  HWND mute = dialer_.Item(IDC_MUTE_MIC);
  ASSERT_TRUE(dialer_.Click(IDC_MUTE_MIC));
  ASSERT_TRUE(WaitUntil([&] { return CheckState(mute) == BST_CHECKED; }));
  ASSERT_TRUE(dialer_.Dial("600"));
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
  std::string id = CallIdOf("600");
  ASSERT_FALSE(id.empty());

  ASSERT_TRUE(EndTheSession()) << "wineboot did not end";
  ASSERT_TRUE(dialer_.Program().WaitExit(kWait)) << "the dialer did not end";

  EXPECT_TRUE(WaitUntil([&] { return HasEvent(CallStatus(id), "HANGUP"); })) << CallStatus(id);
  char call0[64] = {};
  const std::string ini = dialer_.PhoneIniPath();
  GetPrivateProfileStringA("quillora", "Call0", "", call0, sizeof call0, ini.c_str());
  EXPECT_STREQ(call0, "600");
  EXPECT_EQ(RegText(kSoundMapperKey, "Playback"), "Speakers");
  EXPECT_EQ(RegText(kSoundMapperKey, "Record"), "Microphone");
  EXPECT_EQ(RegNumber(kVolumeKey, "MIC_MUTE"), 1);
  EXPECT_EQ(RegNumber(kVolumeKey, "MICVOLUME"), 0);
  EXPECT_EQ(RegNumber(kVolumeKey, "SPK_MUTE"), 0);
  EXPECT_GT(RegNumber(kVolumeKey, "SPKVOLUME"), 0);
}

std::string RecentKey(int i) {
  return "Call" + std::to_string(i);
}

std::string KeptNumber(int i) {
  return std::to_string(5550100 + i);
}

// The session ends between the sign-in's acceptance and its reading of the recent numbers,
// while the warning that the contacts could not be fetched is up: the numbers of the last
// run are not in the list yet, and all ten stay in "Phone.ini".
TEST_F(WaysOut, SessionEndDuringTheSignInKeepsTheRecentNumbers) {
  const std::string ini = dialer_.PhoneIniPath();
  for (int i = 0; i < 10; ++i)
    WritePrivateProfileStringA("quillora", RecentKey(i).c_str(), KeptNumber(i).c_str(),
                               ini.c_str());
  ASSERT_EQ(HttpGet(dialer_.Web().Base() + "_test/fault?mode=error&op=get"), "fault error");
  ASSERT_NE(dialer_.Start({}, current_), nullptr);
  ASSERT_TRUE(dialer_.PressLogin(kAccount, kPin));
  MessageBoxSeen box;
  HWND warning = dialer_.WaitMessageBoxOpen(box);
  ASSERT_NE(warning, nullptr) << "no warning came";
  EXPECT_EQ(box.caption, "Warning");
  SaveScreenshot(CaptureWindow(warning), "WaysOut", "contacts-warning-at-sign-in");

  ASSERT_TRUE(EndTheSession()) << "wineboot did not end";
  ASSERT_TRUE(dialer_.Program().WaitExit(kWait)) << "the dialer did not end";

  for (int i = 0; i < 10; ++i) {
    char number[64] = {};
    GetPrivateProfileStringA("quillora", RecentKey(i).c_str(), "", number, sizeof number,
                             ini.c_str());
    EXPECT_EQ(number, KeptNumber(i)) << RecentKey(i);
  }
}

// Another program may send the session's end while the session goes on; the user's own
// close afterwards must not save again over what the first save kept.
TEST_F(WaysOut, CloseAfterASessionEndThatDidNotEndTheProcessKeepsTheNumbers) {
  ASSERT_NE(dialer_.Start({}, current_), nullptr);
  ASSERT_TRUE(dialer_.SignIn());
  ASSERT_TRUE(dialer_.Dial("600"));
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
  std::string id = CallIdOf("600");
  ASSERT_FALSE(id.empty());

  ASSERT_TRUE(Send(dialer_.Main(), WM_QUERYENDSESSION, 0, 0));
  ASSERT_TRUE(Send(dialer_.Main(), WM_ENDSESSION, TRUE, 0));
  EXPECT_TRUE(WaitUntil([&] { return HasEvent(CallStatus(id), "HANGUP"); })) << CallStatus(id);
  ASSERT_TRUE(dialer_.Program().Running());
  ASSERT_TRUE(dialer_.Click(IDC_CLOSE_APP));
  ASSERT_TRUE(dialer_.Program().WaitExit(kWait)) << "the dialer did not end";

  char call0[64] = {};
  const std::string ini = dialer_.PhoneIniPath();
  GetPrivateProfileStringA("quillora", "Call0", "", call0, sizeof call0, ini.c_str());
  EXPECT_STREQ(call0, "600");
}

INSTANTIATE_TEST_SUITE_P(
    ByState, WaysOut,
    ::testing::Values(Case{kWays[0], false}, Case{kWays[1], false}, Case{kWays[2], false},
                      Case{kWays[0], true}, Case{kWays[1], true}, Case{kWays[2], true}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return std::string(info.param.way.name) + (info.param.inCall ? "InACall" : "Idle");
    });

}  // namespace
