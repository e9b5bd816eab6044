// A plain dialog for checking the window-test tooling: it shows what it was given (its
// environment and working folder) and every input it gets in its log line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "ui_target_ids.h"

namespace {

// Set first thing in WM_INITDIALOG, before any Log call; Log and EditProc have no other way to
// reach the dialog.
HWND g_dialog;
// The edit field's own procedure, saved when EditProc takes its place. What EditProc does not
// consume must go on to it, or the field stops editing and painting.
WNDPROC g_editProc;

void Log(const char* text) { SetDlgItemTextA(g_dialog, IDC_LOG, text); }

LRESULT CALLBACK EditProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_KEYDOWN && wp == VK_F5) {
    Log("key F5");
    return 0;
  }
  // "~" hands the focus on, as a window that activates late takes it from a field.
  if (msg == WM_CHAR && wp == '~') {
    SetFocus(GetDlgItem(g_dialog, IDC_CHECK));
    // Consumed here, so the "~" itself never lands in the field's text.
    return 0;
  }
  return CallWindowProcA(g_editProc, w, msg, wp, lp);
}

// Kept on purpose: the tooling's object counts must see them.
void Leak() {
  // The handles are dropped at once, so each call costs the process ten brushes. The window below
  // has no owner and no WS_VISIBLE, so it stays hidden until the process ends.
  for (int i = 0; i < 10; ++i) CreateSolidBrush(RGB(i, i, i));
  CreateWindowExA(0, "STATIC", "leaked", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  Log("leaked");
}

void Popup(HWND dialog) {
  HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDM_TARGET));
  RECT r;
  GetWindowRect(GetDlgItem(dialog, IDC_POPUP), &r);
  // TPM_RETURNCMD makes the call wait for the menu and return the chosen id instead of sending
  // WM_COMMAND, so a pick here is logged as "popup <id>". A dismissed menu logs "popup 0".
  const UINT chosen = TrackPopupMenu(GetSubMenu(menu, 0), TPM_RETURNCMD, r.left, r.bottom, 0,
                                     dialog, nullptr);
  // Frees the submenu along with its parent.
  DestroyMenu(menu);
  char text[64];
  std::snprintf(text, sizeof text, "popup %u", chosen);
  Log(text);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      g_dialog = dialog;
      const char* greeting = std::getenv("UI_TARGET_GREETING");
      Log(greeting ? greeting : "");
      char cwd[MAX_PATH] = "";
      GetCurrentDirectoryA(sizeof cwd, cwd);
      SetDlgItemTextA(dialog, IDC_CWD, cwd);
      g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
          GetDlgItem(dialog, IDC_EDIT), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
      HWND nested = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_NESTED),
                                       dialog, nullptr, 0);
      // In dialog units; MapDialogRect turns them into pixels by the dialog's font, so the spot
      // follows the layout.
      RECT at{8, 92, 0, 0};
      MapDialogRect(dialog, &at);
      SetWindowPos(nested, nullptr, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      // A hole through the right half of the swatch: the window's shape, read from outside.
      RECT win, sw;
      GetWindowRect(dialog, &win);
      GetWindowRect(GetDlgItem(dialog, IDC_SWATCH), &sw);
      // A window region counts from the window's top left corner. With the window at x 100 and the
      // swatch at x 300 on the screen, the swatch starts at 200 here.
      OffsetRect(&sw, -win.left, -win.top);
      HRGN shape = CreateRectRgn(0, 0, win.right - win.left, win.bottom - win.top);
      // For a swatch from 20 to 60 the hole runs from 40 to 56, which leaves a strip of 4 pixels
      // at the right edge.
      HRGN hole = CreateRectRgn((sw.left + sw.right) / 2, sw.top, sw.right - 4, sw.bottom);
      CombineRgn(shape, shape, hole, RGN_DIFF);
      DeleteObject(hole);
      // The system owns the region after this call, so unlike the hole it is not deleted here.
      SetWindowRgn(dialog, shape, TRUE);
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      // The constant has red in its high byte while a COLORREF has it in the low one, so it is
      // taken apart: red 0x33, green 0x66, blue 0xCC.
      const COLORREF c = RGB((UI_TARGET_SWATCH_RGB >> 16) & 0xFF, (UI_TARGET_SWATCH_RGB >> 8) & 0xFF,
                             UI_TARGET_SWATCH_RGB & 0xFF);
      HBRUSH brush = CreateSolidBrush(c);
      FillRect(di->hDC, &di->rcItem, brush);
      DeleteObject(brush);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDC_PRESS: {
          static int presses;
          char text[32];
          std::snprintf(text, sizeof text, "pressed %d", ++presses);
          Log(text);
          return TRUE;
        }
        case IDC_LEAK: Leak(); return TRUE;
        case IDC_POPUP: Popup(dialog); return TRUE;
        case ID_MENU_ENABLED: Log("menu enabled"); return TRUE;
        // Only logged: the dialog stays open on IDOK and ends on IDCANCEL or WM_CLOSE.
        case IDOK: Log("enter"); return TRUE;
        case IDCANCEL: EndDialog(dialog, 7); return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, 7);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The EndDialog value becomes the exit code: 7 after a close, -1 when the dialog cannot be
  // created.
  return int(DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_TARGET), nullptr, DialogProc, 0));
}
