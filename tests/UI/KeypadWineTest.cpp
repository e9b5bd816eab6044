// The keypad beside the real dialer, driven with the real mouse and keyboard: its keys type; it takes the shape and background of its side; Enter and
// Escape hide it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "DialerSession.h"
#include "resource.h"
#include "resource_bitmap.h"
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

  bool FieldShows(const std::string& text) {
    return WaitUntil([&] { return Text(number_) == text; });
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
  Send(number_, WM_NULL);
  EXPECT_EQ(Text(number_), std::string(33, '1') + "7");

  // A disabled field (as after a sign-out) takes nothing.
  SendMessageA(number_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("12"));
  EnableWindow(number_, FALSE);
  ASSERT_TRUE(Click(FindControl(keypad, IDC_KEY_9)));
  Send(number_, WM_NULL);
  EXPECT_EQ(Text(number_), "12");
  EnableWindow(number_, TRUE);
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
