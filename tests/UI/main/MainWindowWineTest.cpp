// The dialer's main window driven from outside, as a user would: start-up, the single
// instance, the device hand-over, keys that must end nothing, the call time and keypad docking.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DialerSession.h"
#include "WebServerProcess.h"
#include "resource.h"
#include "test_signal.h"
#include "ui_driver.h"

namespace {

using namespace ui_driver;
using dialer_session::kVolumeKey;
using dialer_session::RegNumber;
using dialer_session::RegText;

constexpr char kTitle[] = "quillora";
constexpr char kAppKey[] = "Software\\CorvaneApp";
constexpr char kSoundMapperKey[] = "Software\\Microsoft\\Multimedia\\Sound Mapper";

std::string TestName() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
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
    if (main && !WaitUntil([&] { return Text(FindControl(main, IDC_CALL_TIME)) == "00:00"; }))
      return nullptr;
    // The main window stays disabled until a sign-in.
    HWND signIn = nullptr;
    if (!WaitUntil([&] { return (signIn = dialer_session::FindSignInWindow(program.Id())); }))
      return nullptr;
    if (!dialer_session::PressLogin(signIn, dialer_session::kAccount, dialer_session::kPin) ||
        !dialer_session::WaitSignedIn(program.Id(), main))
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
  EXPECT_TRUE(Enabled(FindControl(main, IDC_DIAL)));
  HWND number = FindControl(main, IDC_NUMBER);
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(Send(number, EM_GETLIMITTEXT).value_or(0), 34);
  EXPECT_EQ(VisibleKeypad(dialer, main), nullptr);

  // Cut to the shape of its skin: the rounded corner is outside, the middle inside.
  Region shape = WindowRegion(main);
  EXPECT_EQ(shape.type, COMPLEXREGION);
  EXPECT_FALSE(shape.Contains(0, 0));
  RECT r;
  GetWindowRect(main, &r);
  EXPECT_TRUE(shape.Contains((r.right - r.left) / 2, (r.bottom - r.top) / 2));

  // The number field's own background shows through the skin.
  Image shot;
  EXPECT_TRUE(WaitCapture(main, true, [](const Image& i) { return i.Has(RGB(0xD1, 0xD1, 0xD1)); },
                          shot));
  SaveScreenshot(shot, "MainWindow", TestName());

  // "DEVICE_CHANGE" reads 0 again at every start.
  EXPECT_EQ(RegNumber(kVolumeKey, "DEVICE_CHANGE"), 0);
}

TEST_F(MainWindow, SecondStartBringsTheFirstBackAndEndsWithZero) {
  Program first;
  HWND main = Start(first);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(Click(FindControl(main, IDC_MINIMIZE)));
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
  ASSERT_TRUE(Click(FindControl(main, IDC_CLOSE_APP)));
  DWORD code = 0;
  ASSERT_TRUE(dialer.WaitExit(kWait, &code));
  EXPECT_EQ(code, static_cast<DWORD>(IDC_CLOSE_APP));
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
  HWND speaker = FindControl(main, IDC_MUTE_SPEAKER);
  const std::vector<std::function<bool()>> enters = {
      [&] { return PressKey(FindControl(main, IDC_BUDDY_TREE), VK_RETURN); },
      [&] { return PressKey(FindControl(main, IDC_CLEAR), VK_RETURN); },
      [&] { return PressKey(FindControl(main, IDC_MUTE_MIC), VK_RETURN); },
      [&] { return PostMessageA(main, WM_COMMAND, IDOK, 0) != FALSE; },
      [&] { return PressKey(FindControl(main, IDC_NUMBER), VK_ESCAPE); },
  };
  for (size_t i = 0; i < enters.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(enters[i]());
    // Posted after the key, so handled after it: once the speaker reads muted, Enter has
    // been dealt with.
    PostMessageA(main, WM_COMMAND, IDC_MUTE_SPEAKER, 0);
    ASSERT_TRUE(WaitUntil([&] { return CheckState(speaker) == BST_CHECKED; }));
    EXPECT_TRUE(dialer.Running());
    EXPECT_TRUE(Visible(main));
    for (HWND w : TopWindows(dialer.Id()))
      if (w != main)
        PostMessageA(w, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return TopWindows(dialer.Id()).size() == 1; }));
    PostMessageA(main, WM_COMMAND, IDC_MUTE_SPEAKER, 0);
    ASSERT_TRUE(WaitUntil([&] { return CheckState(speaker) == BST_UNCHECKED; }));
  }
}

TEST_F(MainWindow, CallTimeCountsTheMinuteInProgress) {
  Program dialer;
  HWND main = Start(dialer);
  ASSERT_NE(main, nullptr);
  HWND label = FindControl(main, IDC_CALL_TIME);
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
  ASSERT_TRUE(Click(FindControl(main, IDC_SHOW_KEYPAD)));
  HWND keypad = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (keypad = VisibleKeypad(dialer, main)) != nullptr; }));

  // The main window is 230 x 470 on screen; the keypad overlaps it by 4 pixels, a third of
  // its height down.
  RECT m, k;
  GetWindowRect(main, &m);
  ASSERT_EQ(m.right - m.left, 230);
  ASSERT_EQ(m.bottom - m.top, 470);
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  GetWindowRect(keypad, &k);
  EXPECT_EQ(k.left, 326);
  EXPECT_EQ(k.top, 206);

  // So close to the right edge (1040 + 230 + 230 > 1280) that no second window of its width
  // fits: the keypad goes to the left side.
  SetWindowPos(main, nullptr, 1040, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(WaitUntil([&] {
    GetWindowRect(keypad, &k);
    return k.right == 1044 && k.top == 236 && Visible(keypad);
  })) << k.left << "," << k.top << "," << k.right;
  EXPECT_NE(WindowRegion(keypad).type, ERROR);

  SetWindowPos(main, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(WaitUntil([&] {
    GetWindowRect(keypad, &k);
    return k.left == 326 && k.top == 206 && Visible(keypad);
  })) << k.left << "," << k.top;
}

// The speakers' volume changed outside the dialer (in the system's mixer) is found at the
// next activation change: the slider moves to it, the speaker mute lifts, and the number field
// has the focus. (The recording level cannot be changed from outside under Wine.)
TEST_F(MainWindow, ReactivationShowsTheSpeakersVolumeChangedOutside) {
  Program dialer;
  HWND main = Start(dialer);
  ASSERT_NE(main, nullptr);
  HWND mute = FindControl(main, IDC_MUTE_SPEAKER);
  HWND slider = FindControl(main, IDC_SPEAKER_SLIDER);
  ASSERT_TRUE(Click(mute));
  ASSERT_TRUE(WaitUntil([&] { return CheckState(mute) == BST_CHECKED; }));
  ASSERT_TRUE(ParkCursor());
  // Muted, the thumb stands on the left stop.
  const Image muted = CaptureClient(slider);
  ASSERT_FALSE(muted.Empty());
  SaveScreenshot(muted, "MainWindow", "speaker-slider-muted");

  // Half (32768 of 65535): the slider's 32768 of 65530, its thumb at 27.
  ASSERT_TRUE(SetProgramSpeakersVolume(main, 32768));
  ASSERT_TRUE(Click(FindControl(main, IDC_MINIMIZE)));
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(main) != FALSE; }));
  PostMessageA(main, WM_SYSCOMMAND, SC_RESTORE, 0);  // as the taskbar does
  ASSERT_TRUE(WaitUntil([&] { return !IsIconic(main); }));
  ASSERT_TRUE(BringToFront(main));

  EXPECT_TRUE(WaitUntil([&] { return CheckState(mute) == BST_UNCHECKED; }))
      << "the speaker mute did not lift";
  EXPECT_TRUE(WaitUntil([&] { return FocusedWindow(main) == FindControl(main, IDC_NUMBER); }));
  ASSERT_TRUE(ParkCursor());
  // The thumb's new place: the first column right of where it stood that changed.
  const auto thumbAt = [&](const Image& now) {
    for (int x = 8; x < now.width; ++x)
      for (int y = 0; y < now.height; ++y)
        if (now.At(x, y) != muted.At(x, y)) return x;
    return -1;
  };
  Image moved;
  EXPECT_TRUE(WaitCapture(slider, true, [&](const Image& i) { return thumbAt(i) == 27; }, moved))
      << thumbAt(moved);
  SaveScreenshot(moved, "MainWindow", "speaker-slider-outside");
  SaveScreenshot(CaptureWindow(main), "MainWindow", TestName());
}

}  // namespace
