/*
 * Runs a real SkinLabel in a dialog and checks its window styles and what it paints. LabelHost
 * opens the dialog and subclasses the label; Count has it paint onto a white canvas and counts
 * pixels of one exact colour, which is how text and shadow are told apart.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "BlendColor.h"
#include "Canvas.h"
#include "ControlHost.h"
#include "SkinLabel.h"

namespace {
constexpr int kLabel = 1026;

struct LabelHost {
  explicit LabelHost(DWORD style, DWORD exStyle = 0) {
    dialogTemplate.Add("STATIC", "WM", kLabel, WS_VISIBLE | style, 4, 4, 100, 30, exStyle);
    host = std::make_unique<ControlHost>(dialogTemplate, true, [this](ControlHost& h) {
      EXPECT_TRUE(label.SubclassWindow(h.Item(kLabel)));
    });
    EXPECT_NE(host->Open(), nullptr);
  }
  // Paints the label onto white and counts the pixels of one colour.
  int Count(COLORREF color) {
    RECT r = {};
    GetClientRect(label.hwnd(), &r);
    Canvas canvas(r.right, r.bottom);
    canvas.Fill(RGB(255, 255, 255));
    // WM_PRINTCLIENT makes the label paint into the given canvas, so the result does not depend on
    // what is on the screen.
    SendMessageA(label.hwnd(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()),
                 PRF_CLIENT);
    int n = 0;
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x) n += canvas.At(x, y) == color;
    return n;
  }

  TestDialogTemplate dialogTemplate{WS_POPUP | WS_CAPTION, 120, 50, "labels"};
  SkinLabel label;
  // Declared last and so destroyed first, while the label and the template still exist.
  std::unique_ptr<ControlHost> host;
};
}  // namespace

TEST(SkinLabelTest, StyleIsRewrittenOnTakeOver) {
  LabelHost l(SS_LEFT, WS_EX_STATICEDGE);
  const LONG_PTR style = GetWindowLongPtrA(l.label.hwnd(), GWL_STYLE);
  EXPECT_EQ(style & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN | SS_NOTIFY | 0x0D),
            WS_CLIPSIBLINGS | WS_CLIPCHILDREN | SS_NOTIFY | 0x0D);
  EXPECT_EQ(GetWindowLongPtrA(l.label.hwnd(), GWL_EXSTYLE) & WS_EX_STATICEDGE, 0);
}

TEST(SkinLabelTest, ShadowIsDrawnInTheBlendOfItsColourAndTheText) {
  const COLORREF shadow = BlendColor(0.8f, 0xD0DFE0, 0);
  // Each byte is 0.8 of the shadow colour, as the text is black: 0xD0 is 208, and 166.4 truncates
  // to 166, 0xA6.
  ASSERT_EQ(shadow, 0xA6B2B3u);
  LabelHost l(SS_CENTER);
  l.label.SetLook("Arial", 28, FW_HEAVY, 0, true, 0, 0xD0DFE0, 0);
  EXPECT_GT(l.Count(RGB(0, 0, 0)), 0) << "the text";
  EXPECT_GT(l.Count(shadow), 0) << "its shadow";

  // The same look with just the shadow flag off, so a remaining pixel of the blend could not be
  // blamed on another setting.
  l.label.SetLook("Arial", 28, FW_HEAVY, 0, false, 0, 0xD0DFE0, 0);
  EXPECT_GT(l.Count(RGB(0, 0, 0)), 0);
  EXPECT_EQ(l.Count(shadow), 0) << "no shadow without the flag";
}

// Outside text (an account, a name) is shown as it is: "&" is no mnemonic prefix.
TEST(SkinLabelTest, AmpersandIsDrawnAsItIs) {
  LabelHost l(SS_CENTER);
  l.label.SetLook("Arial", 28, FW_HEAVY, 0, false, 0, 0xD0DFE0, 0);
  SetWindowTextA(l.label.hwnd(), "&");
  const int one = l.Count(RGB(0, 0, 0));
  SetWindowTextA(l.label.hwnd(), "&&");
  // Both texts use one font and colour, so a second ampersand must add black pixels.
  EXPECT_GT(l.Count(RGB(0, 0, 0)), one) << "\"&&\" is two ampersands, not one";
}
