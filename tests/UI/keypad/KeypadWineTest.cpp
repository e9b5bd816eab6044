// The keypad beside the real dialer, driven with the real mouse and keyboard: its keys type,
// sound and, in a call, send DTMF; it takes the shape and background of its side; Enter and
// Escape hide it.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>

#include <string>
#include <vector>

#include "DialerSession.h"
#include "key_tone.h"
#include "resource.h"
#include "resource_bitmap.h"
#include "test_signal.h"
#include "ui_driver.h"

namespace {

using namespace dialer_session;
using namespace ui_driver;

constexpr int kShowKeypad = 1057;
constexpr char kSuite[] = "Keypad";

struct Key {
  int id;
  char ch;
};

const Key kKeys[] = {
    {IDC_KEY_1, '1'},    {IDC_KEY_2, '2'},    {IDC_KEY_3, '3'},
    {IDC_KEY_4, '4'},    {IDC_KEY_5, '5'},    {IDC_KEY_6, '6'},
    {IDC_KEY_7, '7'},    {IDC_KEY_8, '8'},    {IDC_KEY_9, '9'},
    {IDC_KEY_STAR, '*'}, {IDC_KEY_0, '0'},    {IDC_KEY_HASH, '#'},
};

// The threads of a process.
std::vector<DWORD> Threads(DWORD pid) {
  std::vector<DWORD> ids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 t{};
  t.dwSize = sizeof t;
  for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t))
    if (t.th32OwnerProcessID == pid) ids.push_back(t.th32ThreadID);
  CloseHandle(snap);
  return ids;
}

// Pixels of the shape bitmap (black transparent) whose place in the window's region is wrong.
int ShapeMismatches(const Region& region, const Image& shape) {
  int wrong = 0;
  for (int y = 0; y < shape.height; ++y)
    for (int x = 0; x < shape.width; ++x)
      if (region.Contains(x, y) != (shape.At(x, y) != RGB(0, 0, 0))) ++wrong;
  return wrong;
}

// Share of the keypad's background pixels (inside the shape, off the keys) that show the
// bitmap's pixel at the same place.
double BackgroundMatch(HWND keypad, const Image& shot, const Image& background,
                       const Region& region) {
  std::vector<RECT> keys;
  for (const Key& k : kKeys) {
    RECT r;
    GetWindowRect(FindControl(keypad, k.id), &r);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    ScreenToClient(keypad, &tl);
    ScreenToClient(keypad, &br);
    keys.push_back({tl.x, tl.y, br.x, br.y});
  }
  int seen = 0, same = 0;
  for (int y = 0; y < std::min(shot.height, background.height); ++y)
    for (int x = 0; x < std::min(shot.width, background.width); ++x) {
      if (!region.Contains(x, y)) continue;
      bool onKey = false;
      for (const RECT& k : keys)
        if (x >= k.left && x < k.right && y >= k.top && y < k.bottom) onKey = true;
      if (onKey) continue;
      ++seen;
      if (shot.At(x, y) == background.At(x, y)) ++same;
    }
  return seen ? double(same) / seen : 0;
}

class Keypad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialer_.Prepare("keypad")) << dialer_.Web().Error();
    dialer_.WritePhoneIni();
    ASSERT_NE(dialer_.Start(), nullptr);
    ASSERT_TRUE(dialer_.SignIn());
    number_ = dialer_.Item(IDC_NUMBER);
  }

  HWND VisibleKeypad() {
    for (HWND w : TopWindows(dialer_.Program().Id()))
      if (w != dialer_.Main() && FindControl(w, IDC_KEY_1)) return w;
    return nullptr;
  }

  HWND ShowKeypad() {
    HWND keypad = nullptr;
    EXPECT_TRUE(Click(dialer_.Item(kShowKeypad)));
    EXPECT_TRUE(WaitUntil([&] { return (keypad = VisibleKeypad()) != nullptr; }));
    return keypad;
  }

  // A key's handling ends by giving the number field the focus, which moves the activation
  // to the main window; the next click waits for it, so the move cannot land between that
  // click's press and release and take the press from the key.
  bool ClickKey(HWND keypad, const Key& key) {
    return Click(FindControl(keypad, key.id)) &&
           WaitUntil([&] { return FocusedWindow(number_) == number_; });
  }

  bool FieldShows(const std::string& text) {
    return WaitUntil([&] { return Text(number_) == text; });
  }

  // Clicks a key and waits until the playback file's newest tone is the key's pair and the
  // tone is over: a tone asked for while the last one still sounds is skipped, so the next
  // key must wait. The tone plays on threads of its own, which end once its device is closed.
  bool ClickAndHear(HWND keypad, const Key& key, const std::string& playback) {
    const std::vector<DWORD> before = Threads(dialer_.Program().Id());
    if (!Click(FindControl(keypad, key.id))) return false;
    std::vector<std::vector<int16_t>> tones;
    const bool heard = WaitUntil([&] {
      tones = key_tone::ToneBlocks(test_signal::ReadRaw(playback));
      if (tones.empty() || key_tone::KeyHeard(tones.back()) != key.ch) return false;
      for (DWORD id : Threads(dialer_.Program().Id()))
        if (std::find(before.begin(), before.end(), id) == before.end()) return false;
      return true;
    });
    if (!heard && !tones.empty()) ADD_FAILURE() << "the newest tone: " << key_tone::Shares(tones.back());
    return heard;
  }

  DialerSession dialer_;
  HWND number_ = nullptr;
};

TEST_F(Keypad, KeysTypeUpToTheFieldsLimitAndNotIntoADisabledField) {
  HWND keypad = ShowKeypad();
  ASSERT_NE(keypad, nullptr);
  SaveScreenshot(CaptureWindow(keypad), kSuite, "keypad");

  // Each key appends its character.
  std::string typed;
  for (const Key& key : kKeys) {
    SCOPED_TRACE(std::string(1, key.ch));
    ASSERT_TRUE(Click(FindControl(keypad, key.id)));
    typed += key.ch;
    EXPECT_TRUE(FieldShows(typed)) << Text(number_);
  }

  // The field's limit: the last character it allows, then none.
  SendMessageA(number_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::string(33, '1').c_str()));
  ASSERT_TRUE(Click(FindControl(keypad, IDC_KEY_7)));
  EXPECT_TRUE(FieldShows(std::string(33, '1') + "7"));
  ASSERT_TRUE(Click(FindControl(keypad, IDC_KEY_8)));
  ASSERT_TRUE(Send(number_, WM_NULL)) << "the number field did not answer";
  EXPECT_EQ(Text(number_), std::string(33, '1') + "7");

  // A disabled field (as after a sign-out) takes nothing.
  SendMessageA(number_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("12"));
  EnableWindow(number_, FALSE);
  ASSERT_TRUE(Click(FindControl(keypad, IDC_KEY_9)));
  ASSERT_TRUE(Send(number_, WM_NULL)) << "the number field did not answer";
  EXPECT_EQ(Text(number_), "12");
  EnableWindow(number_, TRUE);
}

// Each key plays its own DTMF pair (the file device starts its file afresh at every tone).
TEST_F(Keypad, EachKeyTypesItsDigitAndPlaysItsPair) {
  const std::string playback = test_signal::EnvPath("QUILLORA_PLAYBACK_FILE");
  ASSERT_FALSE(playback.empty()) << "QUILLORA_PLAYBACK_FILE is not set";
  HWND keypad = ShowKeypad();
  ASSERT_NE(keypad, nullptr);
  std::remove(playback.c_str());
  std::string typed;
  for (const Key& key : kKeys) {
    SCOPED_TRACE(std::string(1, key.ch));
    EXPECT_TRUE(ClickAndHear(keypad, key, playback)) << "no tone of " << key.ch;
    typed += key.ch;
    EXPECT_TRUE(FieldShows(typed)) << Text(number_);
  }
}

// The number is entered with the keypad's own keys; in the call each key goes to the call as
// its DTMF digit and into the field, in the order pressed.
TEST_F(Keypad, InACallAKeySendsItsDtmfDigitAndTypesIt) {
  HWND keypad = ShowKeypad();
  ASSERT_NE(keypad, nullptr);
  for (const Key& key : {kKeys[5], kKeys[10], kKeys[10]})  // 6, 0, 0
    ASSERT_TRUE(ClickKey(keypad, key)) << key.ch << ": " << InputFault();
  ASSERT_TRUE(FieldShows("600")) << Text(number_);
  ASSERT_TRUE(Click(dialer_.Item(IDC_DIAL)));
  std::string id;
  ASSERT_TRUE(WaitUntil([&] {
    id = CallIdOf("600");
    return !id.empty() && CallAnswered(id);
  }));
  SaveScreenshot(CaptureWindow(dialer_.Main()), kSuite, "in a call");

  std::string typed = "600";
  for (const Key& key : {kKeys[3], kKeys[11], kKeys[10]}) {  // 4, #, 0
    SCOPED_TRACE(std::string(1, key.ch));
    const std::string digit = std::string("DTMF:") + key.ch;
    ASSERT_TRUE(ClickKey(keypad, key)) << InputFault();
    typed += key.ch;
    ASSERT_TRUE(FieldShows(typed)) << Text(number_);
    EXPECT_TRUE(WaitUntil([&] { return HasEvent(CallStatus(id), digit); })) << CallStatus(id);
  }
  EXPECT_NE(CallStatus(id).find("DTMF:4,DTMF:#,DTMF:0"), std::string::npos) << CallStatus(id);

  ASSERT_TRUE(Click(dialer_.Item(IDC_CLEAR)));
  EXPECT_TRUE(dialer_.WaitIdle());
  EXPECT_TRUE(WaitUntil([&] { return HasEvent(CallStatus(id), "HANGUP"); })) << CallStatus(id);
}

// Two keys typed right after each other both reach the field: idle, and in a call, where each
// digit goes to the call first and holds the window up meanwhile. Two quick clicks on one key
// of the keypad, the second of which comes as a double-click, type its digit twice.
TEST_F(Keypad, TwoQuickPressesPutBothDigitsInTheField) {
  HWND keypad = ShowKeypad();
  ASSERT_NE(keypad, nullptr);
  HWND five = FindControl(keypad, IDC_KEY_5);
  ASSERT_TRUE(DoubleClick(five, Centre(five))) << InputFault();
  EXPECT_TRUE(FieldShows("55")) << Text(number_);
  ASSERT_TRUE(Send(number_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("")));

  ASSERT_TRUE(Type(number_, "58")) << InputFault();
  EXPECT_TRUE(FieldShows("58")) << Text(number_);

  ASSERT_TRUE(dialer_.Dial("600")) << InputFault();
  std::string id;
  ASSERT_TRUE(WaitUntil([&] {
    id = CallIdOf("600");
    return !id.empty() && CallAnswered(id);
  }));
  ASSERT_TRUE(Type(number_, "58")) << InputFault();
  EXPECT_TRUE(FieldShows("60058")) << Text(number_);
  EXPECT_TRUE(WaitUntil([&] { return HasEvent(CallStatus(id), "DTMF:8"); })) << CallStatus(id);
  EXPECT_NE(CallStatus(id).find("DTMF:5,DTMF:8"), std::string::npos) << CallStatus(id);

  ASSERT_TRUE(Click(dialer_.Item(IDC_CLEAR)));
  EXPECT_TRUE(dialer_.WaitIdle());
}

TEST_F(Keypad, DocksWithTheShapeOfItsSideAndHidesByEnterOrEscape) {
  HWND main = dialer_.Main();
  SetWindowPos(main, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  HWND keypad = ShowKeypad();
  ASSERT_NE(keypad, nullptr);

  struct Side {
    const char* name;
    bool left;
    UINT shape, background, otherBackground;
  } sides[] = {
      {"right", false, IDB_KEYPAD_SHAPE_RIGHT, IDB_KEYPAD_BACKGROUND_RIGHT, IDB_KEYPAD_BACKGROUND_LEFT},
      {"left", true, IDB_KEYPAD_SHAPE_LEFT, IDB_KEYPAD_BACKGROUND_LEFT, IDB_KEYPAD_BACKGROUND_RIGHT},
      {"right again", false, IDB_KEYPAD_SHAPE_RIGHT, IDB_KEYPAD_BACKGROUND_RIGHT,
       IDB_KEYPAD_BACKGROUND_LEFT},
  };
  RECT m;
  GetWindowRect(main, &m);
  const int width = m.right - m.left;
  for (const Side& side : sides) {
    SCOPED_TRACE(side.name);
    // Near the right edge no second window of the main window's width fits: the left side.
    const int x = side.left ? GetSystemMetrics(SM_CXSCREEN) - width - 10 : 100;
    SetWindowPos(main, nullptr, x, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const Image shape = resource_bitmap::Load(side.shape);
    ASSERT_FALSE(shape.Empty());
    EXPECT_TRUE(WaitUntil([&] {
      RECT k;
      GetWindowRect(main, &m);
      GetWindowRect(keypad, &k);
      const bool placed = side.left ? k.right == m.left + 4 : k.left == m.right - 4;
      return placed && Visible(keypad) && ShapeMismatches(WindowRegion(keypad), shape) == 0;
    })) << "pixels off the shape: " << ShapeMismatches(WindowRegion(keypad), shape);

    const Region region = WindowRegion(keypad);
    const Image background = resource_bitmap::Load(side.background);
    const Image other = resource_bitmap::Load(side.otherBackground);
    Image shot;
    EXPECT_TRUE(WaitCapture(keypad, true, [&](const Image& i) {
      return BackgroundMatch(keypad, i, background, region) > 0.99;
    }, shot)) << side.name;
    SaveScreenshot(shot, kSuite, std::string("docked ") + side.name);
    EXPECT_GT(BackgroundMatch(keypad, shot, background, region), 0.99);
    EXPECT_LT(BackgroundMatch(keypad, shot, other, region), 0.99);
  }

  // Enter and Escape in the keypad hide it and type nothing; the dialer goes on, and one
  // click of the keypad button shows the keypad again.
  for (WORD vk : {WORD(VK_RETURN), WORD(VK_ESCAPE)}) {
    SCOPED_TRACE(vk);
    if (vk == VK_ESCAPE) keypad = ShowKeypad();
    ASSERT_NE(keypad, nullptr);
    ASSERT_TRUE(PressKey(FindControl(keypad, IDC_KEY_5), vk));
    EXPECT_TRUE(WaitUntil([&] { return !Visible(keypad); }));
    EXPECT_TRUE(dialer_.Program().Running());
    EXPECT_EQ(Text(number_), "");
  }
  EXPECT_NE(ShowKeypad(), nullptr);
}

}  // namespace
