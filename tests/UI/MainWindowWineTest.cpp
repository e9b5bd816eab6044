// The dialer's main window driven from outside, as a user would: start-up, the single
// instance, the device hand-over, the Clear button, keypad docking and the ways out.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DialerSession.h"
#include "WebServerProcess.h"
#include "test_signal.h"
#include "ui_driver.h"

namespace {

using namespace ui_driver;
using dialer_session::RegNumber;
using dialer_session::RegText;

// Items of the main window (dialog 333).
constexpr int kDial = 1016;
constexpr int kClear = 1018;
constexpr int kMuteMic = 1027;
constexpr int kMuteSpeaker = 1030;
constexpr int kShowKeypad = 1057;
constexpr int kBuddyTree = 1062;
constexpr int kNumber = 1074;
constexpr int kCallTime = 1098;
constexpr int kCloseButton = 1106;

constexpr char kTitle[] = "quillora";
constexpr char kAppKey[] = "Software\\CorvaneApp";
constexpr char kVolumeKey[] = "Software\\CorvaneApp\\VolumeDetails";
constexpr char kSoundMapperKey[] = "Software\\Microsoft\\Multimedia\\Sound Mapper";

std::string TestName() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteFile(const std::string& path, const char* text) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fputs(text, f);
    std::fclose(f);
  }
}

void SetRegText(const char* key, const char* name, const char* text) {
  RegSetKeyValueA(HKEY_CURRENT_USER, key, name, REG_SZ, text,
                  static_cast<DWORD>(std::strlen(text) + 1));
}

class MainWindow : public ::testing::Test {
protected:
  void SetUp() override {
    dialer_ = test_signal::EnvPath("QUILLORA_DIALER");
    ASSERT_FALSE(dialer_.empty()) << "QUILLORA_DIALER is not set";
    RegDeleteTreeA(HKEY_CURRENT_USER, kAppKey);
    ASSERT_TRUE(web_.Start()) << web_.Error();
    dialer_session::WritePhoneIni(FolderOf(dialer_), web_.Base());
  }

  // Starts the dialer, waits for its main window and signs in.
  HWND Start(Program& program, const StartOptions& options = {}) {
    if (!program.Start(dialer_, options))
      return nullptr;
    HWND main = program.WaitWindow(kTitle);
    // The window is shown while it initialises; the call-time label is set before that.
    if (main && !WaitUntil([&] { return Text(FindControl(main, kCallTime)) == "00:00"; }))
      return nullptr;
    // The main window stays disabled until a sign-in.
    HWND signIn = nullptr;
    if (!WaitUntil([&] { return (signIn = dialer_session::FindSignInWindow(program.Id())); }))
      return nullptr;
    dialer_session::PressLogin(signIn, dialer_session::kAccount, dialer_session::kPin);
    if (!dialer_session::WaitSignedIn(program.Id(), main))
      return nullptr;
    return main;
  }

  // The keypad: the dialer's other visible top-level window.
  static HWND VisibleKeypad(const Program& program, HWND main) {
    for (HWND w : TopWindows(program.Id()))
      if (w != main)
        return w;
    return nullptr;
  }

  std::string dialer_;
  WebServerProcess web_;
};

TEST_F(MainWindow, StartShowsTheSkinnedWindowReadyToDial) {
  Program dialer;
  HWND main = Start(dialer);
  ASSERT_NE(main, nullptr);

  EXPECT_TRUE(Enabled(main));
  EXPECT_TRUE(Enabled(FindControl(main, kDial)));
  HWND number = FindControl(main, kNumber);
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(Send(number, EM_GETLIMITTEXT), 34);
  EXPECT_EQ(VisibleKeypad(dialer, main), nullptr);

  // Cut to the shape of its skin: the rounded corner is outside, the middle inside.
  Region shape = WindowRegion(main);
  EXPECT_EQ(shape.type, COMPLEXREGION);
  EXPECT_FALSE(shape.Contains(0, 0));
  RECT r;
  GetWindowRect(main, &r);
  EXPECT_TRUE(shape.Contains((r.right - r.left) / 2, (r.bottom - r.top) / 2));

  // The number field's own background shows through the skin.
  Image shot = WaitCapture(main, true, [](const Image& i) { return i.Has(RGB(0xD1, 0xD1, 0xD1)); });
  SaveScreenshot(shot, "MainWindow", TestName());
  EXPECT_TRUE(shot.Has(RGB(0xD1, 0xD1, 0xD1)));

  // "DEVICE_CHANGE" reads 0 again at every start.
  EXPECT_EQ(RegNumber(kVolumeKey, "DEVICE_CHANGE"), 0);
}

TEST_F(MainWindow, SecondStartBringsTheFirstBackAndEndsWithZero) {
  Program first;
  HWND main = Start(first);
  ASSERT_NE(main, nullptr);
  PostMessageA(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(main) != FALSE; }));

  Program second;
  ASSERT_TRUE(second.Start(dialer_));
  DWORD code = 99;
  ASSERT_TRUE(second.WaitExit(kWait, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(TopWindows(second.Id(), false).empty());

  EXPECT_TRUE(WaitUntil([&] { return !IsIconic(main) && Visible(main); }));
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main; }));
  EXPECT_TRUE(first.Running());
}

struct HandOverCase {
  const char* name;
  std::string block;  // as sent, with its byte count
  LRESULT answer;
  const char* playback;  // the Sound Mapper's values after Close
  const char* record;
};

class DeviceHandOver : public MainWindow, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(DeviceHandOver, NamesAreWrittenBackAtClose) {
  const HandOverCase& c = GetParam();
  SetRegText(kSoundMapperKey, "Playback", "old playback");
  SetRegText(kSoundMapperKey, "Record", "old record");
  Program dialer;
  HWND main = Start(dialer);
  ASSERT_NE(main, nullptr);

  COPYDATASTRUCT copy = {0, static_cast<DWORD>(c.block.size()),
                         const_cast<char*>(c.block.data())};
  EXPECT_EQ(Send(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), c.answer);
  ASSERT_TRUE(PostButtonClick(FindControl(main, kCloseButton)));
  DWORD code = 0;
  ASSERT_TRUE(dialer.WaitExit(kWait, &code));
  EXPECT_EQ(code, static_cast<DWORD>(kCloseButton));
  EXPECT_EQ(RegText(kSoundMapperKey, "Playback"), c.playback);
  EXPECT_EQ(RegText(kSoundMapperKey, "Record"), c.record);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, DeviceHandOver,
    ::testing::Values(
        HandOverCase{"BothNames", std::string("A*B\0", 4), TRUE, "A", "B"},
        HandOverCase{"RecordOnly", std::string("B\0", 2), TRUE, "old playback", "B"},
        // No terminator within its bytes: refused, nothing read past them.
        HandOverCase{"Unterminated", "A*B", FALSE, "old playback", "old record"}),
    [](const ::testing::TestParamInfo<HandOverCase>& info) { return info.param.name; });

// Enter with the focus outside the number field: Windows sends the window IDOK, since the
// skinned Dial button is no default button (Wine presses Dial instead, which with an empty
// field only says so). Either way the program goes on; so it does after Esc.
TEST_F(MainWindow, EnterOutsideTheNumberFieldAndEscEndNothing) {
  Program dialer;
  HWND main = Start(dialer);
  ASSERT_NE(main, nullptr);
  HWND speaker = FindControl(main, kMuteSpeaker);
  const std::vector<std::function<void()>> enters = {
      [&] { PostKey(FindControl(main, kBuddyTree), VK_RETURN); },
      [&] { PostKey(FindControl(main, kClear), VK_RETURN); },
      [&] { PostKey(FindControl(main, kMuteMic), VK_RETURN); },
      [&] { PostMessageA(main, WM_COMMAND, IDOK, 0); },
      [&] { PostKey(FindControl(main, kNumber), VK_ESCAPE); },
  };
  for (size_t i = 0; i < enters.size(); ++i) {
    SCOPED_TRACE(i);
    enters[i]();
    // Posted after the key, so handled after it: once the speaker reads muted, Enter has
    // been dealt with.
    PostMessageA(main, WM_COMMAND, kMuteSpeaker, 0);
    ASSERT_TRUE(WaitUntil([&] { return CheckState(speaker) == BST_CHECKED; }));
    EXPECT_TRUE(dialer.Running());
    EXPECT_TRUE(Visible(main));
    for (HWND w : TopWindows(dialer.Id()))
      if (w != main)
        PostMessageA(w, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return TopWindows(dialer.Id()).size() == 1; }));
    PostMessageA(main, WM_COMMAND, kMuteSpeaker, 0);
    ASSERT_TRUE(WaitUntil([&] { return CheckState(speaker) == BST_UNCHECKED; }));
  }
}

TEST_F(MainWindow, ClearWithNothingGoingOnEmptiesTheNumber) {
  Program dialer;
  HWND main = Start(dialer);
  ASSERT_NE(main, nullptr);
  HWND number = FindControl(main, kNumber);
  ASSERT_TRUE(PostChars(number, "5551234"));
  ASSERT_TRUE(WaitUntil([&] { return Text(number) == "5551234"; }));
  ASSERT_TRUE(PostButtonClick(FindControl(main, kClear)));
  EXPECT_TRUE(WaitUntil([&] { return Text(number).empty(); }));
}

TEST_F(MainWindow, CallTimeCountsTheMinuteInProgress) {
  Program dialer;
  HWND main = Start(dialer);
  ASSERT_NE(main, nullptr);
  HWND label = FindControl(main, kCallTime);
  PostMessageA(main, WM_TIMER, 275, 0);
  EXPECT_TRUE(WaitUntil([&] { return Text(label) == "00:01"; }));
  for (int i = 0; i < 59; ++i)
    PostMessageA(main, WM_TIMER, 275, 0);
  EXPECT_TRUE(WaitUntil([&] { return Text(label) == "00:02"; }));
}

TEST_F(MainWindow, KeypadDocksRightAndMovesLeftNearTheScreensEdge) {
  Program dialer;
  HWND main = Start(dialer);
  ASSERT_NE(main, nullptr);
  SetWindowPos(main, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(PostButtonClick(FindControl(main, kShowKeypad)));
  HWND keypad = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (keypad = VisibleKeypad(dialer, main)) != nullptr; }));

  RECT m, k;
  GetWindowRect(main, &m);
  GetWindowRect(keypad, &k);
  EXPECT_EQ(k.left, m.right - 4);
  EXPECT_EQ(k.top, m.top + (m.bottom - m.top) / 3);

  // So close to the right edge that no second window of its width fits: the keypad goes
  // to the left side.
  const int screen = GetSystemMetrics(SM_CXSCREEN);
  const int width = m.right - m.left;
  SetWindowPos(main, nullptr, screen - width - 10, 80, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(WaitUntil([&] {
    GetWindowRect(main, &m);
    GetWindowRect(keypad, &k);
    return k.right == m.left + 4 && k.top == m.top + (m.bottom - m.top) / 3 && Visible(keypad);
  }));
  EXPECT_NE(WindowRegion(keypad).type, ERROR);

  SetWindowPos(main, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(WaitUntil([&] {
    GetWindowRect(main, &m);
    GetWindowRect(keypad, &k);
    return k.left == m.right - 4 && Visible(keypad);
  }));
}

struct WayOut {
  const char* name;
  bool closeButton;  // else the system menu's Close, which Alt+F4 also gives
  DWORD exitCode;
};

class ClosePath : public MainWindow, public ::testing::WithParamInterface<WayOut> {};

// Every way out saves the levels and mute states, and "search.htm" goes from the program's
// folder, never from the current one.
TEST_P(ClosePath, SavesAndEnds) {
  const WayOut& way = GetParam();
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string current = std::string(temp) + "quillora-close-" + way.name;
  CreateDirectoryA(current.c_str(), nullptr);
  const std::string programPage = FolderOf(dialer_) + "\\search.htm";
  const std::string currentPage = current + "\\search.htm";
  WriteFile(programPage, "<html></html>");
  WriteFile(currentPage, "<html></html>");

  StartOptions options;
  options.workDir = current;
  Program dialer;
  HWND main = Start(dialer, options);
  ASSERT_NE(main, nullptr);
  HWND mute = FindControl(main, kMuteMic);
  ASSERT_TRUE(PostButtonClick(mute));
  ASSERT_TRUE(WaitUntil([&] { return CheckState(mute) == BST_CHECKED; }));

  if (way.closeButton)
    ASSERT_TRUE(PostButtonClick(FindControl(main, kCloseButton)));
  else
    ASSERT_TRUE(PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0));
  DWORD code = 99;
  ASSERT_TRUE(dialer.WaitExit(kWait, &code));
  EXPECT_EQ(code, way.exitCode);

  EXPECT_EQ(RegNumber(kVolumeKey, "MIC_MUTE"), 1);
  EXPECT_EQ(RegNumber(kVolumeKey, "MICVOLUME"), 0);
  EXPECT_EQ(RegNumber(kVolumeKey, "SPK_MUTE"), 0);
  EXPECT_GT(RegNumber(kVolumeKey, "SPKVOLUME"), 0);
  EXPECT_FALSE(FileExists(programPage));
  EXPECT_TRUE(FileExists(currentPage));
  DeleteFileA(currentPage.c_str());
  RemoveDirectoryA(current.c_str());
}

INSTANTIATE_TEST_SUITE_P(Ways, ClosePath,
                         ::testing::Values(WayOut{"CloseButton", true, 1106},
                                           WayOut{"SystemClose", false, 0}),
                         [](const ::testing::TestParamInfo<WayOut>& info) {
                           return info.param.name;
                         });

}  // namespace
