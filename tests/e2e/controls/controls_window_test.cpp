// The skinned controls driven from outside, as a user would: the gallery program hosts each
// control, drawn from the dialer's resources; these tests click, type, listen to what it
// plays and read its pixels from the screen. Screenshots of what they judged are kept in
// <build>/screenshots/<test>/.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GalleryIds.h"
#include "key_tone.h"
#include "resource.h"
#include "test_signal.h"
#include "resource_bitmap.h"
#include "ui_driver.h"

namespace {

using namespace ui_driver;

constexpr COLORREF kMagenta = RGB(255, 0, 255);

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// A bitmap resource of the dialer (linked into this test too), top-down.
Image LoadBitmapImage(UINT id) { return resource_bitmap::Load(id); }

// The dialog's tiled background as it lies under a child window, the child's size.
Image BackgroundUnder(HWND child, HWND dialog, const Image& tile) {
  Image under;
  RECT r;
  GetClientRect(child, &r);
  POINT at{0, 0};
  MapWindowPoints(child, dialog, &at, 1);
  under.width = r.right;
  under.height = r.bottom;
  for (int y = 0; y < under.height; ++y)
    for (int x = 0; x < under.width; ++x)
      under.pixels.push_back(tile.At((at.x + x) % tile.width, (at.y + y) % tile.height));
  return under;
}

// Where a face's four corners, copied unscaled (a quarter of the source each way), differ
// from its source bitmap, or, at its magenta pixels, from the background under the face;
// empty when they all match.
std::string CornerMismatch(const Image& face, const Image& source, const Image& under) {
  const int cw = source.width / 4, ch = source.height / 4;
  for (int corner = 0; corner < 4; ++corner) {
    const bool right = corner & 1, bottom = corner & 2;
    const int sx = right ? source.width - cw : 0, sy = bottom ? source.height - ch : 0;
    const int fx = right ? face.width - cw : 0, fy = bottom ? face.height - ch : 0;
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) {
        const bool key = source.At(sx + x, sy + y) == kMagenta;
        const COLORREF want = key ? under.At(fx + x, fy + y) : source.At(sx + x, sy + y);
        if (face.At(fx + x, fy + y) == want) continue;
        char text[112];
        std::snprintf(text, sizeof text, "face (%d,%d) is %06lX, %s %06lX", fx + x, fy + y,
                      static_cast<unsigned long>(face.At(fx + x, fy + y)),
                      key ? "the background under it" : "its source",
                      static_cast<unsigned long>(want));
        return text;
      }
  }
  return "";
}

class SkinnedControls : public ::testing::Test {
 protected:
  void Open(std::vector<std::string> args = {}, std::vector<std::string> env = {}) {
    const std::string exe = test_signal::EnvPath("QUILLORA_SKIN_GALLERY");
    ASSERT_FALSE(exe.empty()) << "QUILLORA_SKIN_GALLERY is not set";
    StartOptions options;
    options.args = std::move(args);
    options.env = std::move(env);
    ASSERT_TRUE(gallery_.Start(exe, options));
    top_ = gallery_.WaitWindow(GALLERY_TITLE);
    ASSERT_NE(top_, nullptr);
    events_ = WaitControl(top_, IDC_GALLERY_EVENTS);
    ASSERT_NE(events_, nullptr);
  }

  HWND Control(int id) {
    HWND w = FindControl(top_, id);
    EXPECT_NE(w, nullptr) << "no control " << id;
    return w;
  }

  bool Shows(HWND w, const std::string& text, DWORD timeoutMs = kWait) {
    return WaitUntil([&] { return Text(w) == text; }, timeoutMs);
  }

  void Keep(const Image& image, const std::string& name) {
    EXPECT_FALSE(SaveScreenshot(image, TestName(), name).empty()) << name;
  }

  Program gallery_;
  HWND top_ = nullptr;
  HWND events_ = nullptr;
};

// Each face on screen is its state's bitmap: the unscaled corners match it pixel for pixel,
// its magenta is never drawn, and where the bitmap is magenta (the rounded corners) the
// dialog's background shows, also when the button alone was redrawn.
TEST_F(SkinnedControls, ButtonFacesInEachState) {
  Open();
  HWND dial = Control(IDC_DIAL);
  HWND clear = Control(IDC_CLEAR);
  HWND number = Control(IDC_NUMBER);
  ASSERT_TRUE(Focus(number));
  const Image normal = CaptureClient(dial);
  Keep(CaptureWindow(top_), "gallery");
  const Image tile = LoadBitmapImage(IDB_BACKGROUND);
  ASSERT_FALSE(tile.Empty());

  struct State {
    const char* name;
    HWND button;
    UINT bitmap;
  };
  const State states[] = {
      {"normal", dial, IDB_DIAL_NORMAL},
      {"focus", dial, IDB_DIAL_NORMAL},  // no focus image: the slot holds the normal one
      {"pressed", dial, IDB_DIAL_PRESSED},
      {"released", dial, IDB_DIAL_NORMAL},
      {"disabled", clear, IDB_CLEAR_DISABLED},
      {"disabled later", dial, IDB_DIAL_DISABLED},  // repainted alone, over its old face
  };
  for (const State& s : states) {
    SCOPED_TRACE(s.name);
    const Image source = LoadBitmapImage(s.bitmap);
    ASSERT_FALSE(source.Empty());
    const Image under = BackgroundUnder(s.button, top_, tile);
    auto matches = [&](const Image& face) { return CornerMismatch(face, source, under).empty(); };
    DesktopLock lock;
    const std::string state = s.name;
    if (state == "focus") {
      ASSERT_TRUE(Focus(dial));
    }
    if (state == "disabled later") EnableWindow(dial, FALSE);
    if (state == "pressed") {
      ASSERT_TRUE(MouseDown(dial, Centre(dial)));
      EXPECT_TRUE(ButtonState(dial) & BST_PUSHED);
    }
    Image face;
    EXPECT_TRUE(WaitCapture(s.button, true, matches, face));
    if (state == "pressed") {
      ASSERT_TRUE(MouseUp(dial, Centre(dial)));
    }
    Keep(face, state);
    EXPECT_EQ(CornerMismatch(face, source, under), "");
    EXPECT_FALSE(face.Has(kMagenta));
    if (state == "focus") {
      EXPECT_TRUE(face.pixels == normal.pixels) << "a focus mark was drawn";
    }
    if (state == "pressed") {
      EXPECT_FALSE(face.pixels == normal.pixels);
    }
  }
  EXPECT_TRUE(Shows(events_, "dial 1")) << "the held press ends in a click";
  EXPECT_FALSE(Enabled(clear));
  EXPECT_FALSE(Enabled(dial));
}

TEST_F(SkinnedControls, NoKeyColourAnywhereWithTheMenuOpenOrClosed) {
  Open();
  const Image closed = CaptureWindow(top_);
  Keep(closed, "menu closed");
  EXPECT_FALSE(closed.Has(kMagenta));

  HWND menu = Control(IDC_MENU);
  RECT r;
  GetClientRect(menu, &r);
  DesktopLock lock;
  ASSERT_TRUE(Click(menu, POINT{r.right - 3, r.bottom / 2}));  // its right-hand end drops it
  HWND popup = WaitPopupMenuWindow(gallery_.Id());
  ASSERT_NE(popup, nullptr);
  HMENU shown = PopupMenu(popup);
  EXPECT_EQ(MenuItemState(popup, shown, ID_LOGIN) & MF_GRAYED, 0);
  Image open;
  EXPECT_TRUE(WaitCapture(top_, false, [&](const Image& i) { return !(i.pixels == closed.pixels); }, open));
  Keep(open, "menu open");
  EXPECT_FALSE(open.Has(kMagenta));
  ASSERT_TRUE(PressKey(nullptr, VK_ESCAPE));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(popup); }));
}

// The main window's shape: a pixel of the bitmap is inside the window's region exactly when it
// is not magenta, counted from the client area's corner.
TEST_F(SkinnedControls, ShapedWindowFollowsItsBitmap) {
  Open({"--shaped"});
  const Image shape = LoadBitmapImage(IDB_MAIN_SHAPE);
  ASSERT_FALSE(shape.Empty());
  const Region region = WindowRegion(top_);
  ASSERT_EQ(region.type, COMPLEXREGION);
  std::vector<char> data(sizeof(RGNDATAHEADER) + region.rects.size() * sizeof(RECT));
  auto* rgn = reinterpret_cast<RGNDATA*>(data.data());
  rgn->rdh = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, DWORD(region.rects.size()), 0, {}};
  std::copy(region.rects.begin(), region.rects.end(), reinterpret_cast<RECT*>(rgn->Buffer));
  HRGN hrgn = ExtCreateRegion(nullptr, DWORD(data.size()), rgn);
  ASSERT_NE(hrgn, nullptr);
  // The client area's corner in window coordinates.
  RECT wr;
  GetWindowRect(top_, &wr);
  POINT client{0, 0};
  ClientToScreen(top_, &client);
  const int ox = client.x - wr.left, oy = client.y - wr.top;
  int wrong = 0;
  std::string first;
  for (int y = 0; y < shape.height; ++y)
    for (int x = 0; x < shape.width; ++x) {
      const bool opaque = shape.At(x, y) != kMagenta;
      if (bool(PtInRegion(hrgn, ox + x, oy + y)) == opaque) continue;
      if (!wrong++) first = std::to_string(x) + "," + std::to_string(y);
    }
  DeleteObject(hrgn);
  EXPECT_EQ(wrong, 0) << "pixels whose shape is wrong, the first at " << first;
  EXPECT_FALSE(region.Contains(ox + shape.width / 2, oy / 2)) << "the caption lies outside";
  const Image shot = CaptureWindow(top_);
  Keep(shot, "shaped");
  EXPECT_FALSE(shot.Has(kMagenta));
}

// The key tone of "5" is its DTMF pair, 770 Hz and 1336 Hz, in what the sound device played.
TEST_F(SkinnedControls, TypingFivePlaysItsKeyTone) {
  const std::string playback = test_signal::EnvPath("QUILLORA_PLAYBACK_FILE");
  ASSERT_FALSE(playback.empty()) << "QUILLORA_PLAYBACK_FILE is not set";
  std::remove(playback.c_str());
  Open();
  HWND number = Control(IDC_NUMBER);
  ASSERT_TRUE(Type(number, "5"));
  EXPECT_TRUE(Shows(number, "5"));

  std::vector<std::vector<int16_t>> tones;
  EXPECT_TRUE(WaitUntil([&] {
    tones = key_tone::ToneBlocks(test_signal::ReadRaw(playback));
    return !tones.empty();
  })) << "no tone was played";
  if (tones.empty()) return;
  EXPECT_EQ(key_tone::KeyHeard(tones.front()), '5') << key_tone::Shares(tones.front());
}

// In a call a DTMF character typed in the number field goes to the call; other keys do not.
TEST_F(SkinnedControls, InACallOnlyDtmfCharactersAreSent) {
  Open({"--in-call"});
  HWND number = Control(IDC_NUMBER);
  HWND dtmf = Control(IDC_GALLERY_DTMF);
  struct Case {
    const char* typed;
    const char* sent;  // all sent so far
  } cases[] = {{"5", "5"}, {"x", "5"}, {"#", "5#"}, {"\b", "5#"}, {"*9", "5#*9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(Type(number, c.typed));
    // A character that is sent shows in the log at once: the field is done with it then.
    ASSERT_TRUE(Send(number, WM_NULL));
    EXPECT_TRUE(Shows(dtmf, std::string("dtmf:") + c.sent)) << Text(dtmf);
  }
}

// Enter presses Dial and types nothing; only in a full field with the caret at its end does
// the focus move on to the next tab stop (the note field, in the gallery).
TEST_F(SkinnedControls, EnterInTheNumberFieldPressesDial) {
  Open();
  HWND number = Control(IDC_NUMBER);
  HWND next = Control(IDC_GALLERY_NOTE);
  struct Case {
    std::string text;
    bool movesOn;
  } cases[] = {{"600", false}, {std::string(34, '1'), true}};
  int presses = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    ASSERT_TRUE(Send(number, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("")));
    ASSERT_TRUE(Type(number, c.text));
    ASSERT_TRUE(Shows(number, c.text));
    DesktopLock lock;
    ASSERT_TRUE(PressKey(number, VK_RETURN));
    EXPECT_TRUE(Shows(events_, "dial " + std::to_string(++presses)));
    EXPECT_EQ(Text(number), c.text);
    EXPECT_EQ(FocusedWindow(top_) == next, c.movesOn);
  }
}

// Galleries opened, painted and closed leave no GDI or USER object behind.
TEST_F(SkinnedControls, ObjectCountsStayFlatOverManyGalleries) {
  ASSERT_TRUE(ParkCursor());  // a tip shown meanwhile would keep objects of its own
  Open();
  // A gallery takes a while to open under Wine, and longer on a loaded machine.
  auto cycle = [&](int n) {
    if (!Send(events_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""))) return false;
    PostMessageA(top_, WM_GALLERY_CYCLE, n, 0);
    return Shows(events_, "cycled " + std::to_string(n), n * kWait / 20);
  };
  // Wine (its caches) and the program keep objects made the first times, up to some number;
  // the measure starts once a round of galleries adds none.
  GuiObjects before = gallery_.Objects();
  ASSERT_GE(before.gdi, 0);
  bool settled = false;
  for (int round = 0; round < 10 && !settled; ++round) {
    ASSERT_TRUE(cycle(20));
    const GuiObjects now = gallery_.Objects();
    settled = now.gdi <= before.gdi && now.user <= before.user;
    before = now;
  }
  ASSERT_TRUE(settled) << "the counts still grow after 200 galleries: GDI " << before.gdi
                       << ", USER " << before.user;
  ASSERT_TRUE(cycle(200));
  // An idle gallery's count still moves by one now and then (Wine's own objects); a leak
  // would keep it hundreds above where it was.
  GuiObjects after;
  EXPECT_TRUE(WaitUntil([&] {
    after = gallery_.Objects();
    return after.gdi <= before.gdi && after.user <= before.user;
  })) << "GDI " << before.gdi << " -> " << after.gdi << ", USER " << before.user << " -> "
      << after.user;
}

}  // namespace
