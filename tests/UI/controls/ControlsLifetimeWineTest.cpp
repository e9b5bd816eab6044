/*
 * Builds, paints and destroys a dialog holding one of each control 200 times and requires the GDI
 * and USER object counts to end where they began. EveryControl does all the work in its
 * constructor: it lists the items in a template, attaches a control object to each at
 * WM_INITDIALOG, then draws them. Its destructor is the implicit one, so clean-up rests on the
 * members alone and on their order.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "Canvas.h"
#include "ColorEdit.h"
#include "ControlHost.h"
#include "GuiObjects.h"
#include "MenuButton.h"
#include "NumberEdit.h"
#include "RecentListView.h"
#include "SkinButton.h"
#include "SkinLabel.h"
#include "TrackSlider.h"
#include "resource.h"

namespace {
// One of every control, set up as the dialer's windows set them up.
class EveryControl {
public:
  EveryControl() {
    // The ids here are the only link to the set-up below, which finds each window again through
    // Item.
    t.Add("BUTTON", "Dial", 1016, WS_VISIBLE | WS_TABSTOP, 4, 4, 40, 14)
        .Add("BUTTON", "", 1027, WS_VISIBLE | BS_AUTOCHECKBOX, 50, 4, 20, 14)
        .Add("BUTTON", "", 1022, WS_VISIBLE, 80, 4, 40, 14)
        .Add("STATIC", "Ready", 1026, WS_VISIBLE, 4, 24, 80, 10)
        .Add("STATIC", "", 1118, WS_VISIBLE, 4, 40, 33, 4)
        .Add("EDIT", "", 1074, WS_VISIBLE | WS_TABSTOP, 4, 50, 80, 14)
        .Add("EDIT", "", 1200, WS_VISIBLE | WS_TABSTOP, 4, 68, 80, 14)
        .Add(WC_LISTVIEWA, "", 1100, WS_VISIBLE | LVS_REPORT, 90, 24, 80, 60);
    // The set-up runs inside Open, once the dialog's items exist; before that Item would find
    // nothing to subclass.
    host = std::make_unique<ControlHost>(t, true, [this](ControlHost& h) {
      dial.SubclassWindow(h.Item(1016));
      dial.LoadImages(IDB_DIAL_NORMAL, IDB_DIAL_PRESSED, IDB_DIAL_DISABLED);
      mute.SubclassWindow(h.Item(1027));
      mute.LoadImages(IDB_MIC_NORMAL, IDB_MIC_MUTED);
      menu.SetFaces(IDB_MENU_CLOSED, IDB_MENU_OPEN);
      menu.Attach(h.Item(1022));
      menu.SetMenu(IDR_MAIN_MENU);
      status.SubclassWindow(h.Item(1026));
      status.SetBitmap(IDB_STATUS_BACK);
      status.SetLook("MS Sans Serif", 13, FW_NORMAL, 0, true, IDB_BACKGROUND, 0xD0DFE0, 0);
      slider.SubclassWindow(h.Item(1118));
      slider.SetBitmaps(IDB_SLIDER_TRACK, IDB_SLIDER_THUMB);
      slider.SetRange(0, 255);
      slider.SetPos(169, false);
      number.SubclassWindow(h.Item(1074));
      number.SetColors(0, 0xD1D1D1);
      field.SubclassWindow(h.Item(1200));
      field.SetReadOnlyColors(0x102030, 0x405060);
      field.SetDisabledColors(0x102030, 0x708090);
      list.SubclassWindow(h.Item(1100));
      LVCOLUMNA column = {};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.cx = 60;
      column.pszText = const_cast<char*>("number");
      SendMessageA(list.hwnd(), LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
      for (int i = 0; i < 3; ++i) list.InsertItem(-1, "600", 0);
    });
    host->Open();
    // The default style and the checked state are set before painting, so that what those states
    // create is counted too.
    SendMessageA(menu.hwnd(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    mute.SetCheck(1);
    PaintAll();
  }

  // The host is never shown, so every control is asked to draw into a picture.
  void PaintAll() {
    // The picture is made afresh for each call and frees its own DC and bitmap, so it adds nothing
    // to the counts.
    Canvas canvas(400, 300);
    for (HWND child = GetWindow(host->hwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      SendMessageA(child, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc()), 0);
      // The slider gets WM_PAINT with the DC in wParam, where the other controls get
      // WM_PRINTCLIENT; either way the drawing lands in the canvas.
      SendMessageA(child, child == slider.hwnd() ? WM_PAINT : WM_PRINTCLIENT,
                   reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
    }
  }

private:
  TestDialogTemplate t{WS_POPUP | WS_CAPTION, 180, 90, "every control"};
  SkinButton dial, mute;
  MenuButton menu;
  SkinLabel status;
  TrackSlider slider;
  NumberEdit number;
  ColorEdit field;
  RecentListView list;
  // Declared last and so destroyed first: the host takes its window and the child windows down
  // while the control objects attached to them are still alive. Moved above them, it would send
  // the closing messages to controls already destroyed.
  std::unique_ptr<ControlHost> host;
};
}  // namespace

TEST(ControlsLifetime, ObjectCountsStayFlatOverManyDialogs) {
  { EveryControl warmUp; }  // the system's own caches fill on first use
  // Messages left over from the warm-up are dispatched before the first count, as is done before
  // the last one.
  PumpMessages();
  const GuiObjects before = CountGuiObjects();
  // A failed count of zero on both sides would let the comparison below pass without proving
  // anything.
  ASSERT_GT(before.gdi, 0);
  ASSERT_GT(before.user, 0);
  // One object lost per dialog would show as a difference of 200, and the exact comparison also
  // catches a single one.
  for (int i = 0; i < 200; ++i) {
    EveryControl dialog;
    PumpMessages();
  }
  PumpMessages();
  const GuiObjects after = CountGuiObjects();
  EXPECT_EQ(after.gdi, before.gdi);
  EXPECT_EQ(after.user, before.user);
}
