/*
 * Clicks and keys a real MenuButton in a dialog and checks when its menu drops. MenuHost attaches
 * the button as the dialog is set up and counts a drop each time a menu waits for input, closing
 * it at once. The last test checks the dialog code and style the button reports.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "ControlHost.h"
#include "MenuButton.h"
#include "resource.h"

namespace {
constexpr int kMenuButton = 1022;
constexpr int kOther = 1200;

struct MenuHost {
  MenuHost() {
    dialogTemplate.Add("BUTTON", "", kMenuButton, WS_VISIBLE | WS_TABSTOP, 4, 4, 60, 14)
        .Add("BUTTON", "other", kOther, WS_VISIBLE | WS_TABSTOP, 4, 24, 60, 14);
    host = std::make_unique<ControlHost>(dialogTemplate, true, [this](ControlHost& h) {
      button.SetFaces(IDB_MENU_CLOSED, IDB_MENU_OPEN);
      button.Attach(h.Item(kMenuButton));
      EXPECT_TRUE(button.SetMenu(IDR_MAIN_MENU));
    });
    EXPECT_NE(host->Open(), nullptr);
    // The test ends every menu as soon as it waits for input, noting that it was shown.
    host->onMenuIdle = [this] {
      // openSeen is taken before EndMenu, while the menu is still up. Without EndMenu the menu's
      // loop would keep waiting and the test would hang.
      ++drops;
      openSeen = button.IsMenuOpen();
      EndMenu();
    };
  }

  int drops = 0;
  bool openSeen = false;
  TestDialogTemplate dialogTemplate{WS_POPUP | WS_CAPTION, 100, 50, "menu button"};
  MenuButton button;
  std::unique_ptr<ControlHost> host;
};
}  // namespace

TEST(MenuButtonTest, OnlyTheRightHandEndDropsTheMenu) {
  MenuHost m;
  RECT client = {};
  GetClientRect(m.button.hwnd(), &client);
  // The arrow is as wide as a scroll bar's arrow. With a client width of 90 and a zone of 17, a
  // click at x = 73 drops nothing and one at 74 or 89 does.
  const int zone = GetSystemMetrics(SM_CXHSCROLL);
  struct Case {
    int x;
    bool drops;
  };
  const Case cases[] = {
      {client.right - zone, false},  // just outside the arrow
      {client.right - zone + 1, true},
      {client.right - 1, true},
      {2, false},
  };
  for (const Case& c : cases) {
    m.drops = 0;
    SendMessageA(m.button.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, 3));
    SendMessageA(m.button.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(c.x, 3));
    PumpMessages();
    EXPECT_EQ(m.drops, c.drops ? 1 : 0) << "click at " << c.x;
    EXPECT_FALSE(m.button.IsMenuOpen());
  }
  EXPECT_TRUE(m.openSeen) << "the button shows itself open while the menu is up";
}

TEST(MenuButtonTest, UpOrDownWithTheFocusDropsTheMenu) {
  MenuHost m;
  SetFocus(m.button.hwnd());
  for (WPARAM key : {VK_DOWN, VK_UP, VK_LEFT}) {
    m.drops = 0;
    MSG msg = {};
    msg.hwnd = m.button.hwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    msg.lParam = 1;
    // Goes through the dialog's own key handling, which would use the arrows to move the focus if
    // the button did not ask for them.
    IsDialogMessageA(m.host->hwnd(), &msg);
    EXPECT_EQ(m.drops, key == VK_LEFT ? 0 : 1) << "key " << key;
  }
}

TEST(MenuButtonTest, KeepsItsDefaultLookWhileOwnerDrawn) {
  MenuHost m;
  EXPECT_EQ(GetWindowLongPtrA(m.button.hwnd(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_EQ(SendMessageA(m.button.hwnd(), WM_GETDLGCODE, 0, 0),
            DLGC_WANTARROWS | DLGC_UNDEFPUSHBUTTON);
  // BM_SETSTYLE would normally overwrite the owner-draw type. The button has to remember the
  // default look and report it by WM_GETDLGCODE while its style stays BS_OWNERDRAW.
  SendMessageA(m.button.hwnd(), BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);
  EXPECT_EQ(SendMessageA(m.button.hwnd(), WM_GETDLGCODE, 0, 0),
            DLGC_WANTARROWS | DLGC_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongPtrA(m.button.hwnd(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
}
