/*
 * Runs real SkinButton controls and compares what they draw, pixel by pixel, with the bitmaps they
 * were given. ButtonHost opens a dialog with one button, sizes and subclasses it, and its Draw
 * sends the host a WM_DRAWITEM that reaches the button by reflection. ExpectedFace works out the
 * same picture from the bitmap alone. Ring frames come from the fixture through Blink, and
 * CheckModes uses real clicks instead of drawing.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "Canvas.h"
#include "ControlHost.h"
#include "SkinButton.h"
#include "resource.h"

namespace {
constexpr int kButton = 100;
constexpr COLORREF kBackground = RGB(0x12, 0x34, 0x56);

// What a face should leave on a background: the bitmap, with the key colour letting the
// background through.
std::vector<COLORREF> ExpectedFace(UINT id, SIZE size) {
  Canvas canvas(size.cx, size.cy);
  HBITMAP bitmap = LoadTestBitmap(id);
  canvas.Draw(bitmap, 0);
  DeleteObject(bitmap);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) {
      const COLORREF c = canvas.At(x, y);
      // The key colour is replaced by the colour Draw fills its canvas with, so the two results
      // can be compared directly.
      pixels.push_back(c == RGB(255, 0, 255) ? kBackground : c);
    }
  return pixels;
}

// One button of the given style in a reflecting host, sized to the face bitmaps so that the
// nine-part copy is one to one.
struct ButtonHost {
  ButtonHost(DWORD style, SIZE size) : size(size) {
    // The caption is empty, so no text covers the face in the comparisons.
    dialogTemplate.Add("BUTTON", "", kButton, style | WS_VISIBLE | WS_TABSTOP, 4, 4, 40, 20);
    host = std::make_unique<ControlHost>(dialogTemplate, true, [this](ControlHost& h) {
      HWND item = h.Item(kButton);
      // Template sizes are in dialog units, so the size in pixels is set here. Inside the lambda,
      // this->size is needed because plain size would name the constructor's parameter, which is
      // not captured.
      SetWindowPos(item, nullptr, 0, 0, this->size.cx, this->size.cy, SWP_NOMOVE | SWP_NOZORDER);
      EXPECT_TRUE(button.SubclassWindow(item));
    });
    // A constructor cannot use the ASSERT macros, which return from the function, so a failure
    // here is recorded and the test goes on.
    EXPECT_NE(host->Open(), nullptr);
  }

  // Draws the button as its host asks it to, onto a background, and reads it back.
  std::vector<COLORREF> Draw(UINT itemState) {
    Canvas canvas(size.cx, size.cy);
    // The fill makes skipped pixels visible: where the button leaves the key colour out,
    // kBackground must remain.
    canvas.Fill(kBackground);
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_BUTTON;
    item.CtlID = kButton;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = itemState;
    item.hwndItem = button.hwnd();
    item.hDC = canvas.dc();
    item.rcItem = {0, 0, size.cx, size.cy};
    SendMessageA(host->hwnd(), WM_DRAWITEM, kButton, reinterpret_cast<LPARAM>(&item));
    std::vector<COLORREF> pixels;
    for (int y = 0; y < size.cy; ++y)
      for (int x = 0; x < size.cx; ++x) pixels.push_back(canvas.At(x, y));
    return pixels;
  }

  SIZE size;
  TestDialogTemplate dialogTemplate{WS_POPUP | WS_CAPTION, 120, 60, "buttons"};
  SkinButton button;
  // Declared last and so destroyed first, while the button and the template still exist. The
  // host's callback holds this, so a ButtonHost must stay where it was built.
  std::unique_ptr<ControlHost> host;
};

class SkinButtonTest : public testing::Test {
protected:
  // The blink source a button is given, as the main window gives its Dial button the ring.
  int ringFrame = -1;
  void Blink(SkinButton& button) {
    // The source reads ringFrame each time it is called, so a test can change the frame between
    // draws without setting the source again.
    button.SetBlinkSource([this] { return ringFrame; });
  }
};
}  // namespace

TEST_F(SkinButtonTest, FaceForEachStateWithKeyPixelsLeftAlone) {
  const SIZE size = BitmapSize(IDB_DIAL_NORMAL);
  ASSERT_GT(size.cx, 0) << "the dialer's bitmaps are linked in";
  ASSERT_EQ(BitmapSize(IDB_DIAL_PRESSED).cx, size.cx);
  ASSERT_EQ(BitmapSize(IDB_DIAL_DISABLED).cx, size.cx);
  ButtonHost b(BS_PUSHBUTTON, size);
  // No focus image given: that slot holds the normal face.
  ASSERT_TRUE(b.button.LoadImages(IDB_DIAL_NORMAL, IDB_DIAL_PRESSED, IDB_DIAL_DISABLED, 0));

  const auto normal = ExpectedFace(IDB_DIAL_NORMAL, size);
  const auto pressed = ExpectedFace(IDB_DIAL_PRESSED, size);
  const auto disabled = ExpectedFace(IDB_DIAL_DISABLED, size);
  ASSERT_NE(normal, pressed);
  ASSERT_NE(normal, disabled);
  // Without key pixels in the face, the comparisons below would pass without showing that they are
  // left out.
  ASSERT_NE(std::count(normal.begin(), normal.end(), kBackground), 0)
      << "the face has key pixels, so the background must show through";

  struct Case {
    const char* what;
    UINT state;
    const std::vector<COLORREF>& face;
  };
  const Case cases[] = {
      {"idle", 0, normal},
      {"pressed", ODS_SELECTED | ODS_FOCUS, pressed},
      {"disabled", ODS_DISABLED, disabled},
      {"focused, without a focus face", ODS_FOCUS, normal},
  };
  // Comparing inside EXPECT_TRUE keeps the pixel values out of a failure message, which then names
  // just the case.
  for (const Case& c : cases) EXPECT_TRUE(b.Draw(c.state) == c.face) << c.what;
}

// Outside text is shown as it is: "&" is no mnemonic prefix.
TEST_F(SkinButtonTest, AmpersandInTheCaptionIsDrawnAsItIs) {
  const SIZE size = BitmapSize(IDB_DIAL_NORMAL);
  ButtonHost b(BS_PUSHBUTTON, size);
  ASSERT_TRUE(b.button.LoadImages(IDB_DIAL_NORMAL, IDB_DIAL_PRESSED, IDB_DIAL_DISABLED, 0));
  SetWindowTextA(b.button.hwnd(), "&");
  const auto one = b.Draw(0);
  // Where prefixes are processed, DrawText shows "&&" as one ampersand. Here both characters must
  // be drawn, so the picture has to differ from that of a single "&".
  SetWindowTextA(b.button.hwnd(), "&&");
  EXPECT_FALSE(b.Draw(0) == one) << "\"&&\" is two ampersands, not one";
}

TEST_F(SkinButtonTest, RingFrameBlinksTheCallButtonWhateverItsState) {
  const SIZE size = BitmapSize(IDB_DIAL_NORMAL);
  ButtonHost b(BS_PUSHBUTTON, size);
  ASSERT_TRUE(b.button.LoadImages(IDB_DIAL_NORMAL, IDB_DIAL_PRESSED, IDB_DIAL_DISABLED, 0));
  const auto normal = ExpectedFace(IDB_DIAL_NORMAL, size);
  const auto pressed = ExpectedFace(IDB_DIAL_PRESSED, size);
  const auto disabled = ExpectedFace(IDB_DIAL_DISABLED, size);

  // The frame is set before the button has a source, so the first draw shows that the number alone
  // changes nothing. Each later draw also passes a state that would choose another face if the
  // ring did not come first.
  ringFrame = 1;
  EXPECT_TRUE(b.Draw(ODS_DISABLED) == disabled) << "a button without the source does not blink";
  Blink(b.button);
  EXPECT_TRUE(b.Draw(ODS_DISABLED) == pressed) << "frame 1: pressed even when disabled";
  ringFrame = 2;
  EXPECT_TRUE(b.Draw(ODS_SELECTED) == normal) << "frame 2: the focus face (here the normal)";
  ringFrame = -1;
  EXPECT_TRUE(b.Draw(ODS_DISABLED) == disabled) << "ring over: the state counts again";
}

TEST_F(SkinButtonTest, CheckModes) {
  struct Case {
    const char* what;
    DWORD style;
    bool setCheckTakes;
    bool checkedAfterOneClick;
  };
  // setCheckTakes is both what SetCheck must return and what GetCheck must give afterwards. A push
  // button refuses the check and stays unchecked.
  const Case cases[] = {
      {"push button", BS_PUSHBUTTON, false, false},
      {"check box: a click flips it", BS_CHECKBOX, true, true},
      {"auto check box: only its owner sets it", BS_AUTOCHECKBOX, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ButtonHost b(c.style, {40, 20});
    EXPECT_EQ(GetWindowLongPtrA(b.button.hwnd(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);

    SendMessageA(b.button.hwnd(), BM_CLICK, 0, 0);
    PumpMessages();
    EXPECT_EQ(b.button.GetCheck(), c.checkedAfterOneClick);
    // Windows answers BM_GETCHECK with 0 for an owner-drawn button, so a checked result has to
    // come from the control itself.
    EXPECT_EQ(SendMessageA(b.button.hwnd(), BM_GETCHECK, 0, 0),
              c.checkedAfterOneClick ? BST_CHECKED : BST_UNCHECKED);
    SendMessageA(b.button.hwnd(), BM_CLICK, 0, 0);
    PumpMessages();
    // The check box flips back and the other two never changed, so SetCheck below starts from
    // unchecked in all three cases.
    EXPECT_FALSE(b.button.GetCheck()) << "a second click";
    EXPECT_EQ(b.host->commands, std::vector<WORD>({kButton, kButton})) << "clicks still reach the host";

    EXPECT_EQ(b.button.SetCheck(1), c.setCheckTakes);
    EXPECT_EQ(b.button.GetCheck(), c.setCheckTakes);
  }
}

TEST_F(SkinButtonTest, GivenFocusFaceShowsWhenFocusedAndOnRingFrameTwo) {
  const SIZE size = BitmapSize(IDB_DIAL_NORMAL);
  ASSERT_EQ(BitmapSize(IDB_CLEAR_NORMAL).cx, size.cx);
  ButtonHost b(BS_PUSHBUTTON, size);
  ASSERT_TRUE(b.button.LoadImages(IDB_DIAL_NORMAL, IDB_DIAL_PRESSED, IDB_DIAL_DISABLED,
                                  IDB_CLEAR_NORMAL));
  // The Clear button's normal face serves as the focus image, so the focus slot no longer falls
  // back to the Dial button's normal face.
  const auto focus = ExpectedFace(IDB_CLEAR_NORMAL, size);
  EXPECT_TRUE(b.Draw(ODS_FOCUS) == focus);
  EXPECT_TRUE(b.Draw(ODS_FOCUS | ODS_DISABLED) == ExpectedFace(IDB_DIAL_DISABLED, size))
      << "disabled comes before focus";
  Blink(b.button);
  ringFrame = 2;
  // Item state 0 has no focus, so the focus face can come only from the ring frame.
  EXPECT_TRUE(b.Draw(0) == focus);
}

// Stretched or shrunk, a face shows only its own colours: key pixels stay out and no
// pixel is a mix of the key and its neighbours.
TEST_F(SkinButtonTest, ResizedFaceDrawsOnlyItsOwnColours) {
  const SIZE source = BitmapSize(IDB_DIAL_NORMAL);
  const auto sourcePixels = ExpectedFace(IDB_DIAL_NORMAL, source);
  // ExpectedFace has already replaced the key by the background, so the set lacks the key colour.
  // A key pixel that was drawn, or a blend that matches no colour of the face, fails the lookup
  // below.
  const std::set<COLORREF> own(sourcePixels.begin(), sourcePixels.end());
  // One size is larger and one smaller than the bitmap, and neither is a whole multiple, so pixels
  // must be repeated or dropped unevenly.
  const SIZE sizes[] = {{source.cx * 2 + 3, source.cy * 2 + 1}, {source.cx - 9, source.cy - 5}};
  for (const SIZE& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy);
    ButtonHost b(BS_PUSHBUTTON, size);
    ASSERT_TRUE(b.button.LoadImages(IDB_DIAL_NORMAL));
    const auto drawn = b.Draw(0);
    EXPECT_GT(std::count(drawn.begin(), drawn.end(), kBackground), 0) << "the corners are cut";
    for (COLORREF c : drawn) ASSERT_EQ(own.count(c), 1u) << std::hex << c;
  }
}
