#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "WindowClasses.h"

namespace {
std::string TextOf(HWND hwnd) {
  char text[64] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

WNDPROC ProcOf(HWND hwnd) {
  return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
}

// Swallows the character 'x'; everything else goes on to the edit's own procedure.
class NoXEdit : public MappedWindow {
public:
  bool ProcessWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) override {
    using Map = MessageMap<NoXEdit>;
    static const Map map = {Map::OnMessage(WM_CHAR, &NoXEdit::OnChar)};
    return map.Process(*this, h, msg, w, l, r);
  }
  LRESULT OnChar(WindowMessage& m) {
    m.claimed = m.wParam == 'x';
    return 0;
  }
  void OnFinalMessage(HWND hwnd) override { finalWindow = hwnd; }

  HWND finalWindow = nullptr;
};

void Type(HWND hwnd, const char* text) {
  for (const char* p = text; *p; ++p)
    SendMessageA(hwnd, WM_CHAR, static_cast<unsigned char>(*p), 0);
}

class Subclass : public testing::Test {
protected:
  void SetUp() override {
    edit = CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr,
                           nullptr);
    ASSERT_TRUE(edit);
    original = ProcOf(edit);
  }
  void TearDown() override {
    if (IsWindow(edit))
      DestroyWindow(edit);
  }

  HWND edit = nullptr;
  WNDPROC original = nullptr;
};

TEST_F(Subclass, UnclaimedMessagesReachThePreviousProcedure) {
  NoXEdit control;
  ASSERT_TRUE(control.SubclassWindow(edit));
  EXPECT_EQ(control.hwnd(), edit);
  EXPECT_NE(ProcOf(edit), original);
  Type(edit, "axbx");
  EXPECT_EQ(TextOf(edit), "ab");
  EXPECT_EQ(MappedWindow::FromHandle(edit), &control);
}

TEST_F(Subclass, LetsGoWhenTheItemIsDestroyed) {
  NoXEdit control;
  ASSERT_TRUE(control.SubclassWindow(edit));
  DestroyWindow(edit);
  EXPECT_EQ(control.hwnd(), nullptr);
  EXPECT_EQ(control.finalWindow, edit);
  // The object is free for another item.
  HWND other = CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr,
                               nullptr, nullptr);
  EXPECT_TRUE(control.SubclassWindow(other));
  DestroyWindow(other);
}

// Unsubclassing, or the object going first, gives the window its own procedure back.
TEST_F(Subclass, GivesTheProcedureBack) {
  {
    NoXEdit control;
    ASSERT_TRUE(control.SubclassWindow(edit));
    EXPECT_EQ(control.UnsubclassWindow(), edit);
    EXPECT_EQ(ProcOf(edit), original);
    EXPECT_EQ(control.hwnd(), nullptr);
    ASSERT_TRUE(control.SubclassWindow(edit));
  }
  EXPECT_EQ(ProcOf(edit), original);
  EXPECT_EQ(MappedWindow::FromHandle(edit), nullptr);
  Type(edit, "xy");
  EXPECT_EQ(TextOf(edit), "xy");
}

TEST_F(Subclass, OneObjectAWindow) {
  NoXEdit first, second;
  ASSERT_TRUE(first.SubclassWindow(edit));
  EXPECT_FALSE(second.SubclassWindow(edit));
  EXPECT_FALSE(first.SubclassWindow(edit));
  EXPECT_FALSE(second.SubclassWindow(nullptr));
}

// Another subclass of the same window (a tooltip's) on top of ours and below it: letting go
// of the window keeps both working, and each sees the messages ours does not swallow.
TEST_F(Subclass, LettingGoKeepsTheOtherSubclasses) {
  static int seen[2];
  seen[0] = seen[1] = 0;
  auto counter = [](HWND h, UINT msg, WPARAM w, LPARAM l, UINT_PTR id, DWORD_PTR) -> LRESULT {
    if (msg == WM_CHAR)
      ++seen[id];
    return DefSubclassProc(h, msg, w, l);
  };
  {
    ASSERT_TRUE(SetWindowSubclass(edit, +counter, 0, 0));
    NoXEdit control;
    ASSERT_TRUE(control.SubclassWindow(edit));
    ASSERT_TRUE(SetWindowSubclass(edit, +counter, 1, 0));
    Type(edit, "xy");
    EXPECT_EQ(TextOf(edit), "y");
    EXPECT_EQ(seen[1], 2);  // above ours: both
    EXPECT_EQ(seen[0], 1);  // below ours: what it let through
  }
  Type(edit, "xz");
  EXPECT_EQ(TextOf(edit), "yxz");  // the object's rule went with it
  EXPECT_EQ(seen[1], 4);
  EXPECT_EQ(seen[0], 3);
  RemoveWindowSubclass(edit, +counter, 0);
  RemoveWindowSubclass(edit, +counter, 1);
  EXPECT_EQ(ProcOf(edit), original);
}

// A window the object creates on a system class: the first messages already go through the
// map, and what it leaves goes to the system class's procedure.
TEST(CreatedWindow, BuiltOnASystemClass) {
  class CreatedEdit : public NoXEdit {
    const char* BaseClassName() const override { return "EDIT"; }
  } control;
  HWND hwnd = control.Create(nullptr, RECT{0, 0, 100, 20}, "start", WS_POPUP);
  ASSERT_TRUE(hwnd);
  EXPECT_EQ(TextOf(hwnd), "start");
  SendMessageA(hwnd, EM_SETSEL, 5, 5);
  Type(hwnd, "xs");
  EXPECT_EQ(TextOf(hwnd), "starts");
  DestroyWindow(hwnd);
  EXPECT_EQ(control.finalWindow, hwnd);
  EXPECT_EQ(control.hwnd(), nullptr);
}

// A window whose handler destroys it: the final call waits until the handler has returned.
TEST(CreatedWindow, DestroyedFromItsOwnHandler) {
  class SelfClosing : public MappedWindow {
  public:
    bool ProcessWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) override {
      using Map = MessageMap<SelfClosing>;
      static const Map map = {Map::OnMessage(WM_APP, &SelfClosing::OnClose)};
      return map.Process(*this, h, msg, w, l, r);
    }
    LRESULT OnClose(WindowMessage& m) {
      ::DestroyWindow(m.hwnd);
      finalBeforeReturn = finalCalls;
      return 7;
    }
    void OnFinalMessage(HWND) override { ++finalCalls; }
    int finalCalls = 0;
    int finalBeforeReturn = -1;
  } window;
  HWND hwnd = window.Create(nullptr, RECT{0, 0, 50, 50}, "", WS_POPUP);
  ASSERT_TRUE(hwnd);
  EXPECT_EQ(SendMessageA(hwnd, WM_APP, 0, 0), 7);
  EXPECT_EQ(window.finalBeforeReturn, 0);
  EXPECT_EQ(window.finalCalls, 1);
  EXPECT_FALSE(IsWindow(hwnd));
}
}  // namespace
