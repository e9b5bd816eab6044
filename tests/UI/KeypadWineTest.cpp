// The keypad beside the real dialer, driven with the real mouse and keyboard: its keys type,
// sound and, in a call, send DTMF; it takes the shape and background of its side; Enter and
// Escape hide it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DialerSession.h"
#include "resource.h"
#include "test_signal.h"
#include "ui_driver.h"

namespace {

using namespace dialer_session;
using namespace ui_driver;

bool Answered(const std::string& id) {
  return StatusField(CallStatus(id), "state") == "answered";
}

constexpr int kShowKeypad = 1057;
constexpr char kSuite[] = "Keypad";

struct Key {
  int id;
  char ch;
  double low, high;  // its DTMF pair
};

const Key kKeys[] = {
    {IDC_KEY_1, '1', 697, 1209},    {IDC_KEY_2, '2', 697, 1336},    {IDC_KEY_3, '3', 697, 1477},
    {IDC_KEY_4, '4', 770, 1209},    {IDC_KEY_5, '5', 770, 1336},    {IDC_KEY_6, '6', 770, 1477},
    {IDC_KEY_7, '7', 852, 1209},    {IDC_KEY_8, '8', 852, 1336},    {IDC_KEY_9, '9', 852, 1477},
    {IDC_KEY_STAR, '*', 941, 1209}, {IDC_KEY_0, '0', 941, 1336},    {IDC_KEY_HASH, '#', 941, 1477},
};
const double kLows[] = {697, 770, 852, 941};
const double kHighs[] = {1209, 1336, 1477};

Image LoadBitmapImage(UINT id) {
  Image img;
  auto bitmap = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id),
                                                IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!bitmap) return img;
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = info.bmWidth;
  bi.bmiHeader.biHeight = -info.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<DWORD> bits(size_t(info.bmWidth) * info.bmHeight);
  HDC dc = GetDC(nullptr);
  if (GetDIBits(dc, bitmap, 0, info.bmHeight, bits.data(), &bi, DIB_RGB_COLORS) == info.bmHeight) {
    img.width = info.bmWidth;
    img.height = info.bmHeight;
    for (DWORD p : bits) img.pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
  }
  ReleaseDC(nullptr, dc);
  DeleteObject(bitmap);
  return img;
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
    playback_ = test_signal::EnvPath("QUILLORA_PLAYBACK_FILE");
    ASSERT_FALSE(playback_.empty());
    ASSERT_TRUE(dialer_.Prepare("keypad")) << dialer_.Web().Error();
    dialer_.WritePhoneIni();
    ASSERT_NE(dialer_.Start(), nullptr);
    ASSERT_TRUE(dialer_.SignIn());
    number_ = dialer_.Item(kNumber);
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

  // Waits until the playback file holds a whole key tone and has stopped growing for half a
  // second: the tone's device is closed again, so the next tone is not skipped. The tone's
  // first 50 ms after its onset, or empty.
  std::vector<int16_t> WaitTone() {
    constexpr size_t kToneSamples = test_signal::kRate * 160 / 1000;
    constexpr size_t kBlock = test_signal::kRate / 20;
    constexpr DWORD kSettledMs = 500;
    std::vector<int16_t> tone;
    size_t lastSize = 0;
    DWORD since = GetTickCount();
    WaitUntil([&] {
      const std::vector<int16_t> s = test_signal::ReadRaw(playback_);
      if (s.size() != lastSize) since = GetTickCount();
      lastSize = s.size();
      size_t start = 0;
      while (start < s.size() && std::abs(s[start]) < 1000) ++start;
      if (start + kToneSamples > s.size()) return false;
      tone.assign(s.begin() + start + kBlock / 2, s.begin() + start + kBlock / 2 + kBlock);
      return GetTickCount() - since >= kSettledMs;
    });
    return tone;
  }

  void ExpectPair(const std::vector<int16_t>& tone, const Key& key) {
    ASSERT_FALSE(tone.empty()) << "no tone for " << key.ch;
    for (double hz : kLows)
      if (hz == key.low)
        EXPECT_GT(test_signal::ToneShare(tone.data(), tone.size(), hz), 0.3) << key.ch << " " << hz;
      else
        EXPECT_LT(test_signal::ToneShare(tone.data(), tone.size(), hz), 0.05) << key.ch << " " << hz;
    for (double hz : kHighs)
      if (hz == key.high)
        EXPECT_GT(test_signal::ToneShare(tone.data(), tone.size(), hz), 0.3) << key.ch << " " << hz;
      else
        EXPECT_LT(test_signal::ToneShare(tone.data(), tone.size(), hz), 0.05) << key.ch << " " << hz;
  }

  bool FieldShows(const std::string& text) {
    return WaitUntil([&] { return Text(number_) == text; });
  }

  std::string playback_;
  DialerSession dialer_;
  HWND number_ = nullptr;
};

TEST_F(Keypad, KeysTypeSoundAndSendInACall) {
  HWND keypad = ShowKeypad();
  ASSERT_NE(keypad, nullptr);
  SaveScreenshot(CaptureWindow(keypad), kSuite, "keypad");

  // Each key appends its character and plays its own DTMF pair.
  std::string typed;
  for (const Key& key : kKeys) {
    SCOPED_TRACE(std::string(1, key.ch));
    std::remove(playback_.c_str());
    ASSERT_TRUE(Click(FindControl(keypad, key.id)));
    typed += key.ch;
    EXPECT_TRUE(FieldShows(typed)) << Text(number_);
    ExpectPair(WaitTone(), key);
  }

  // The field's limit: the last character it allows, then none.
  SendMessageA(number_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::string(33, '1').c_str()));
  ASSERT_TRUE(Click(FindControl(keypad, IDC_KEY_7)));
  EXPECT_TRUE(FieldShows(std::string(33, '1') + "7"));
  ASSERT_TRUE(Click(FindControl(keypad, IDC_KEY_8)));
  Send(number_, WM_NULL);
  EXPECT_EQ(Text(number_), std::string(33, '1') + "7");

  // A disabled field (as after a sign-out) takes nothing.
  SendMessageA(number_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("12"));
  EnableWindow(number_, FALSE);
  ASSERT_TRUE(Click(FindControl(keypad, IDC_KEY_9)));
  Send(number_, WM_NULL);
  EXPECT_EQ(Text(number_), "12");
  EnableWindow(number_, TRUE);

  // In a call each key goes to the call as a DTMF digit first, and into the field.
  SendMessageA(number_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
  ASSERT_TRUE(Type(number_, "600"));
  ASSERT_TRUE(Click(dialer_.Item(kDial)));
  std::string id;
  ASSERT_TRUE(WaitUntil([&] {
    id = CallIdOf("600");
    return !id.empty() && Answered(id);
  }));
  for (int k : {IDC_KEY_4, IDC_KEY_HASH}) ASSERT_TRUE(Click(FindControl(keypad, k)));
  EXPECT_TRUE(FieldShows("6004#"));
  EXPECT_TRUE(WaitUntil([&] {
    const std::string status = CallStatus(id);
    return HasEvent(status, "DTMF:4") && HasEvent(status, "DTMF:#");
  })) << CallStatus(id);
  ASSERT_TRUE(Click(dialer_.Item(kClear)));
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
    const Image shape = LoadBitmapImage(side.shape);
    ASSERT_FALSE(shape.Empty());
    EXPECT_TRUE(WaitUntil([&] {
      RECT k;
      GetWindowRect(main, &m);
      GetWindowRect(keypad, &k);
      const bool placed = side.left ? k.right == m.left + 4 : k.left == m.right - 4;
      return placed && Visible(keypad) && ShapeMismatches(WindowRegion(keypad), shape) == 0;
    })) << "pixels off the shape: " << ShapeMismatches(WindowRegion(keypad), shape);

    const Region region = WindowRegion(keypad);
    const Image background = LoadBitmapImage(side.background);
    const Image other = LoadBitmapImage(side.otherBackground);
    const Image shot = WaitCapture(keypad, true, [&](const Image& i) {
      return BackgroundMatch(keypad, i, background, region) > 0.99;
    });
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
