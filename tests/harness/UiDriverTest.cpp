// The window-test tooling checked against a small dialog of its own (ui_target): it drives
// the dialog from outside, as the window tests drive the dialer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_signal.h"
#include "ui_driver.h"
#include "ui_target/ui_target_ids.h"

namespace {

using namespace ui_driver;

// Starts a small dialog program for each test, works it from outside through the ui_driver
// functions and reads the outcome back from its windows. SetUp finds the top window and the log
// control, on which Control and LogShows then rely. The dialog runs in a process of its own, so
// the effect of an input is mostly awaited through LogShows or WaitUntil instead of being read at
// once. ReadStoredPng is a separate decoder, so that a saved screenshot can be compared with the
// captured pixels.
constexpr COLORREF kSwatch = RGB((UI_TARGET_SWATCH_RGB >> 16) & 0xFF,
                                 (UI_TARGET_SWATCH_RGB >> 8) & 0xFF, UI_TARGET_SWATCH_RGB & 0xFF);

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

class UiDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string exe = test_signal::EnvPath("QUILLORA_UI_TARGET");
    ASSERT_FALSE(exe.empty()) << "QUILLORA_UI_TARGET is not set";
    StartOptions options;
    options.env.push_back("UI_TARGET_GREETING=hello from the test");
    options.workDir = "C:\\windows";
    ASSERT_TRUE(program_.Start(exe, options));
    top_ = program_.WaitWindow("ui_driver target");
    // A fatal failure in SetUp keeps the test body from running, so the tests use top_ and log_
    // without checking them.
    ASSERT_NE(top_, nullptr);
    log_ = WaitControl(top_, IDC_LOG);
    ASSERT_NE(log_, nullptr);
  }

  // A missing control is recorded as a failure, but the test goes on with the null handle.
  HWND Control(int id) {
    HWND w = FindControl(top_, id);
    EXPECT_NE(w, nullptr) << "no control " << id;
    return w;
  }

  // Compares the whole log text, so a wait proves a new event only if the log read differently
  // before. The running number in "pressed 1", "pressed 2" sees to that for repeated clicks.
  bool LogShows(const std::string& text) {
    return WaitUntil([&] { return Text(log_) == text; });
  }

  Program program_;
  HWND top_ = nullptr;
  HWND log_ = nullptr;
};

TEST_F(UiDriver, StartsWithItsEnvironmentAndFolderAndEndsByClosing) {
  EXPECT_EQ(Text(log_), "hello from the test");
  EXPECT_STRCASEEQ(Text(Control(IDC_CWD)).c_str(), "C:\\windows");
  DWORD code = 0;
  EXPECT_TRUE(program_.End(kWait, &code));
  // code starts at 0, so a 7 can only have been filled in by End.
  EXPECT_EQ(code, 7u);
  // A window that is gone cannot be read: no "" or unchecked or disabled for it.
  EXPECT_FALSE(Send(log_, WM_NULL).has_value());
  EXPECT_THROW(Text(log_), ReadError);
  EXPECT_THROW(Enabled(log_), ReadError);
  EXPECT_THROW(Visible(log_), ReadError);
  EXPECT_THROW(CheckState(log_), ReadError);
}

TEST_F(UiDriver, FindsControlsAlsoInNestedDialogs) {
  HWND edit = Control(IDC_EDIT);
  HWND nested = Control(IDC_NESTED_EDIT);
  EXPECT_EQ(GetParent(edit), top_);
  // The nested field is not a direct child of the top window, so FindControl has to search deeper
  // than one level.
  EXPECT_NE(GetParent(nested), top_);
  EXPECT_EQ(ClassName(nested), "Edit");
  EXPECT_EQ(Text(Control(IDC_PRESS)), "Press");
  EXPECT_TRUE(Enabled(edit));
  EXPECT_TRUE(Visible(edit));
  EXPECT_EQ(FindControl(top_, 4242), nullptr);
  EXPECT_THROW(Text(FindControl(top_, 4242)), ReadError) << "a stale id reads as nothing";
}

// Each way of typing, into a field of the dialog and into one of its nested dialog.
TEST_F(UiDriver, TypesTextAndSendsKeys) {
  struct Case {
    const char* how;
    int field;
    bool (*type)(HWND, const std::string&);
  } cases[] = {
      {"Type", IDC_EDIT, Type},
      {"PostChars", IDC_NESTED_EDIT, PostChars},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    HWND field = Control(c.field);
    ASSERT_TRUE(c.type(field, "Ab5#*+"));
    // Waits because posted characters may still be in the dialog's queue when the typing function
    // returns.
    EXPECT_TRUE(WaitUntil([&] { return Text(field) == "Ab5#*+"; })) << Text(field);
  }
  HWND edit = Control(IDC_EDIT);
  // Keys that another control took, once the field gave the focus away, fail the typing and
  // are named.
  ASSERT_TRUE(Send(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("")));
  // The field was emptied first because the Type case left its text there. The "a" found below
  // therefore comes from this call, which has to fail although one character arrived.
  EXPECT_FALSE(Type(edit, "a~bc"));
  EXPECT_NE(InputFault().find(" key-ups went to Button"), std::string::npos) << InputFault();
  EXPECT_NE(InputFault().find("(id 1003)"), std::string::npos) << InputFault();
  EXPECT_EQ(Text(edit), "a");
  ASSERT_TRUE(PressKey(edit, VK_F5));
  EXPECT_TRUE(LogShows("key F5"));
  ASSERT_TRUE(PressKey(edit, VK_RETURN));  // the dialog's default command
  EXPECT_TRUE(LogShows("enter"));
  // The log reads "enter" by now, so the "key F5" awaited below cannot be left over from the first
  // F5.
  ASSERT_TRUE(PostKey(edit, VK_F5));
  // Posted to a window without the focus: the key still reaches it.
  ASSERT_TRUE(PostChars(edit, ""));
  EXPECT_TRUE(LogShows("key F5"));
}

TEST_F(UiDriver, ClicksButtonsAndHoldsTheMouse) {
  HWND press = Control(IDC_PRESS);
  ASSERT_TRUE(Click(press));
  EXPECT_TRUE(LogShows("pressed 1"));
  ASSERT_TRUE(PostClick(press, Centre(press)));
  EXPECT_TRUE(LogShows("pressed 2"));
  ASSERT_TRUE(PostButtonClick(press));
  EXPECT_TRUE(LogShows("pressed 3"));

  {
    // The button is looked at while it is held down, so the lock has to span both the press and
    // the release.
    DesktopLock lock;
    ASSERT_TRUE(MouseDown(press, Centre(press)));
    EXPECT_TRUE(WaitUntil([&] { return (ButtonState(press) & BST_PUSHED) != 0; }));
    ASSERT_TRUE(MouseUp(press, Centre(press)));
  }
  EXPECT_TRUE(LogShows("pressed 4"));
  EXPECT_FALSE(ButtonState(press) & BST_PUSHED);

  HWND check = Control(IDC_CHECK);
  EXPECT_EQ(CheckState(check), BST_UNCHECKED);
  ASSERT_TRUE(Click(check));
  EXPECT_TRUE(WaitUntil([&] { return CheckState(check) == BST_CHECKED; }));
}

// Reads a PNG of stored deflate blocks, as SavePng writes it, back into pixels.
Image ReadStoredPng(const std::string& path) {
  Image img;
  std::string png;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) png.append(buf, n);
    std::fclose(f);
  }
  // PNG numbers have the high byte first: 00 00 01 02 is 258. The casts to uint8_t keep bytes from
  // 0x80 up from being sign-extended where char is signed.
  auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
           uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
  };
  std::string zlib;
  // Starts after the 8-byte signature. A chunk is length, type, data and checksum, 12 bytes
  // besides the data, so a 13-byte IHDR puts the next chunk at 33. The checksums are not verified.
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t len = be32(at);
    const std::string type = png.substr(at + 4, 4);
    if (type == "IHDR") {
      img.width = int(be32(at + 8));
      img.height = int(be32(at + 12));
    } else if (type == "IDAT") {
      // The compressed stream may be spread over several IDAT chunks and is joined before it is
      // unpacked.
      zlib += png.substr(at + 8, len);
    }
    at += 12 + len;
  }
  std::string raw;
  // Skips the 2-byte zlib header. Each stored block has 5 bytes in front of its data: the flag
  // byte, the length and the length's complement.
  for (size_t at = 2; at + 5 <= zlib.size();) {
    const bool last = zlib[at] & 1;
    // This length has its low byte first, unlike the chunk lengths: 34 12 is 0x1234.
    const size_t n = uint8_t(zlib[at + 1]) | size_t(uint8_t(zlib[at + 2])) << 8;
    raw += zlib.substr(at + 5, n);
    at += 5 + n;
    if (last) break;
  }
  // Each row is a filter byte and 3 bytes per pixel, so 10 by 2 pixels take 2 * 31 = 62 bytes. Any
  // other size yields an empty image, which fails the caller's size checks.
  if (raw.size() != size_t(img.height) * (1 + 3 * size_t(img.width))) return Image{};
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      // Steps over the filter byte of the row: at width 10, pixel 3 of row 1 is at 31 + 1 + 9 =
      // 41. The bytes are taken as they stand, so the rows have to be unfiltered.
      const size_t p = size_t(y) * (1 + 3 * img.width) + 1 + 3 * x;
      img.pixels.push_back(RGB(uint8_t(raw[p]), uint8_t(raw[p + 1]), uint8_t(raw[p + 2])));
    }
  return img;
}

TEST_F(UiDriver, CapturesPaintedPixelsAndReadsTheShape) {
  HWND swatch = Control(IDC_SWATCH);
  RECT r;
  GetClientRect(swatch, &r);
  Image shot;
  ASSERT_TRUE(WaitCapture(swatch, true, [&](const Image& i) { return i.Has(kSwatch); }, shot));
  ASSERT_EQ(shot.width, r.right);
  ASSERT_EQ(shot.height, r.bottom);
  // In a swatch 100 pixels wide the three probes are at 25, 75 and 98. The last one shows that the
  // shape has a gap, not just a shortened right side.
  EXPECT_EQ(shot.At(r.right / 4, r.bottom / 2), kSwatch);
  EXPECT_NE(shot.At(r.right * 3 / 4, r.bottom / 2), kSwatch);  // cut away by the window's shape
  EXPECT_EQ(shot.At(r.right - 2, r.bottom / 2), kSwatch);
  Image never;
  EXPECT_FALSE(WaitCapture(swatch, true, [](const Image&) { return false; }, never, 500))
      << "a condition that never held is not reported as met";
  EXPECT_EQ(never.width, r.right) << "the last picture is kept to look at";

  RECT win, sw;
  GetWindowRect(top_, &win);
  GetWindowRect(swatch, &sw);
  // Window regions count from the window's own corner, while GetWindowRect gives screen positions.
  // With the window at 100,50, a swatch at 130,90 moves to 30,40.
  OffsetRect(&sw, -win.left, -win.top);
  const int y = (sw.top + sw.bottom) / 2;
  const Region shape = WindowRegion(top_);
  EXPECT_EQ(shape.type, COMPLEXREGION);
  EXPECT_TRUE(shape.Contains(sw.left + r.right / 4, y));
  EXPECT_FALSE(shape.Contains(sw.left + r.right * 3 / 4, y));
  EXPECT_TRUE(shape.Contains(sw.right - 2, y));
  EXPECT_EQ(WindowRegion(Control(IDC_EDIT)).type, ERROR);  // no shape of its own

  const Image whole = CaptureWindow(top_);
  RECT wr;
  GetWindowRect(top_, &wr);
  EXPECT_EQ(whole.width, wr.right - wr.left);
  EXPECT_TRUE(whole.Has(kSwatch));
  const std::string path = SaveScreenshot(whole, TestName(), "target");
  ASSERT_FALSE(path.empty());
  const Image back = ReadStoredPng(path);
  EXPECT_EQ(back.width, whole.width);
  EXPECT_EQ(back.height, whole.height);
  EXPECT_TRUE(back.pixels == whole.pixels) << "the PNG does not hold the captured pixels";
}

TEST_F(UiDriver, ReadsMenuStates) {
  HMENU bar = WindowMenu(top_);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(MenuItemState(top_, bar, ID_MENU_ENABLED) & (MF_GRAYED | MF_CHECKED), 0);
  EXPECT_TRUE(MenuItemState(top_, bar, ID_MENU_GREYED) & MF_GRAYED);
  EXPECT_TRUE(MenuItemState(top_, bar, ID_MENU_CHECKED) & MF_CHECKED);

  // The open menu takes the keys of the foreground window: nobody else's input meanwhile.
  DesktopLock lock;
  ASSERT_TRUE(BringToFront(top_));
  ASSERT_TRUE(PostButtonClick(Control(IDC_POPUP)));
  HWND popup = WaitPopupMenuWindow(program_.Id());
  ASSERT_NE(popup, nullptr);
  HMENU shown = PopupMenu(popup);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(MenuItemState(popup, shown, ID_MENU_GREYED) & MF_GRAYED);
  // No window is named, because the key is meant for the open menu. The log is awaited afterwards
  // to see that the menu has ended.
  ASSERT_TRUE(PressKey(nullptr, VK_ESCAPE));
  EXPECT_TRUE(LogShows("popup 0"));
}

TEST_F(UiDriver, CountsTheProgramsGuiObjects) {
  // Wine makes objects of its own in the first rounds; a round that adds exactly the leaked
  // brushes and window shows that both counts see what the program holds.
  HWND leak = Control(IDC_LEAK);
  GuiObjects before, after;
  bool exact = false;
  // The counts are taken anew in each round, and one exact round is enough. A round that adds 13
  // GDI objects instead of 10 is simply followed by another, up to five in all.
  for (int round = 0; round < 5 && !exact; ++round) {
    // Empties the log so that the "leaked" awaited below belongs to this round; otherwise the
    // second count could be taken too early.
    ASSERT_EQ(Send(log_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("")), TRUE);
    before = program_.Objects();
    ASSERT_GE(before.gdi, 0);
    ASSERT_GE(before.user, 1);
    ASSERT_TRUE(PostButtonClick(leak));
    ASSERT_TRUE(LogShows("leaked"));
    after = program_.Objects();
    exact = after.gdi - before.gdi == 10 && after.user - before.user == 1;
  }
  EXPECT_TRUE(exact) << "gdi " << before.gdi << " -> " << after.gdi << ", user " << before.user
                     << " -> " << after.user;
}

}  // namespace
