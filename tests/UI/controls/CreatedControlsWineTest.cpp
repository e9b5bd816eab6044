/*
 * Creates each control directly under an open host, with styles it is expected to replace, and
 * checks that it ends up as if it had taken over a dialog item. The host needs no set-up function
 * but must reflect, since the edit's colours are asked for through the parent.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "ColorEdit.h"
#include "ControlHost.h"
#include "MenuButton.h"
#include "RecentListView.h"
#include "SkinButton.h"
#include "SkinLabel.h"

// A control that makes its own window sets itself up as one that takes over a dialog item.
TEST(CreatedControls, SetThemselvesUpAsTakenOverOnesDo) {
  TestDialogTemplate dialogTemplate(WS_POPUP | WS_CAPTION, 160, 100, "created");
  ControlHost host(dialogTemplate, true, nullptr);
  HWND parent = host.Open();
  ASSERT_NE(parent, nullptr);
  const RECT rect = {4, 4, 80, 24};
  const DWORD child = WS_CHILD | WS_VISIBLE;

  SkinButton check;
  ASSERT_NE(check.Create(parent, rect, "", child | BS_AUTOCHECKBOX, 0, 101), nullptr);
  // The button type is a value within BS_TYPEMASK, not a flag, so the whole masked field is
  // compared: the BS_AUTOCHECKBOX asked for has given way to BS_OWNERDRAW.
  EXPECT_EQ(GetWindowLongPtrA(check.hwnd(), GWL_STYLE) & (BS_TYPEMASK | 0x2000),
            BS_OWNERDRAW | 0x2000);
  EXPECT_TRUE(check.SetCheck(1));

  MenuButton menu;
  ASSERT_NE(menu.Create(parent, rect, "", child | BS_DEFPUSHBUTTON, 0, 102), nullptr);
  EXPECT_EQ(GetWindowLongPtrA(menu.hwnd(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  // Owner drawing has replaced BS_DEFPUSHBUTTON in the style, yet the button still reports itself
  // as the default one.
  EXPECT_EQ(SendMessageA(menu.hwnd(), WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_DEFPUSHBUTTON);

  SkinLabel label;
  ASSERT_NE(label.Create(parent, rect, "x", child | SS_LEFT, WS_EX_STATICEDGE, 103), nullptr);
  EXPECT_EQ(GetWindowLongPtrA(label.hwnd(), GWL_STYLE) & (SS_NOTIFY | 0x0D), SS_NOTIFY | 0x0D);
  // The edge was asked for at creation and must be gone afterwards.
  EXPECT_EQ(GetWindowLongPtrA(label.hwnd(), GWL_EXSTYLE) & WS_EX_STATICEDGE, 0);

  ColorEdit edit;
  ASSERT_NE(edit.Create(parent, rect, "", child, 0, 104), nullptr);
  HDC dc = GetDC(edit.hwnd());
  // The message goes to the parent, whose map has no entry for it, and is reflected to the edit.
  // No colours were set, so the system's window brush is expected.
  EXPECT_EQ(SendMessageA(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(edit.hwnd())),
            reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW)));
  ReleaseDC(edit.hwnd(), dc);

  RecentListView list;
  ASSERT_NE(list.Create(parent, rect, "", child | LVS_REPORT, 0, 105), nullptr);
  LVCOLUMNA column = {};
  column.mask = LVCF_WIDTH;
  column.cx = 40;
  SendMessageA(list.hwnd(), LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
  // An index of -1 appends; in the empty list the new item gets index 0, and the record count
  // follows.
  EXPECT_EQ(list.InsertItem(-1, "600", 0), 0);
  EXPECT_EQ(list.RecordCount(), 1u);
}
