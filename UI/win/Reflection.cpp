/*
 * Sends a parent's notification back to the control it concerns. ReflectNotifications asks
 * ReflectionTarget for the child, which each message stores in its own way, and sends the message
 * on with OCM__BASE added. If the child claims nothing, DefaultReflectionHandler takes the offset
 * off again for the system's default handling.
 */
#include "Reflection.h"

#include "MappedWindow.h"

// Callers may subtract the offset from a number below it: 0x0111 - 0x2000 wraps to 0xFFFFE111,
// which matches no case and gives false.
bool IsReflectableMessage(UINT msg) {
  switch (msg) {
  case WM_COMMAND:
  case WM_NOTIFY:
  case WM_PARENTNOTIFY:
  case WM_DRAWITEM:
  case WM_MEASUREITEM:
  case WM_COMPAREITEM:
  case WM_DELETEITEM:
  case WM_VKEYTOITEM:
  case WM_CHARTOITEM:
  case WM_HSCROLL:
  case WM_VSCROLL:
  case WM_CTLCOLORMSGBOX:
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORLISTBOX:
  case WM_CTLCOLORBTN:
  case WM_CTLCOLORDLG:
  case WM_CTLCOLORSCROLLBAR:
  case WM_CTLCOLORSTATIC:
    return true;
  default:
    return false;
  }
}

HWND ReflectionTarget(HWND parent, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND child = nullptr;
  switch (msg) {
  case WM_COMMAND:
  case WM_VKEYTOITEM:
  case WM_CHARTOITEM:
  case WM_HSCROLL:
  case WM_VSCROLL:
  case WM_CTLCOLORMSGBOX:
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORLISTBOX:
  case WM_CTLCOLORBTN:
  case WM_CTLCOLORDLG:
  case WM_CTLCOLORSCROLLBAR:
  case WM_CTLCOLORSTATIC:
    child = reinterpret_cast<HWND>(lParam);  // none for menus, accelerators and own scroll bars
    break;
  case WM_NOTIFY:
    if (lParam)
      child = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
    break;
  case WM_PARENTNOTIFY:
    switch (LOWORD(wParam)) {
    case WM_CREATE:
    case WM_DESTROY:
      child = reinterpret_cast<HWND>(lParam);
      break;
    default: {  // a click: the child under the point (client coordinates) sent it
      // The casts keep the sign: a word of 0xFFFF is -1, not 65535.
      POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      child = ChildWindowFromPoint(parent, pt);
      break;
    }
    }
    break;
  case WM_DRAWITEM:
    if (wParam)  // 0: a menu item
      child = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
    break;
  case WM_MEASUREITEM:
    // MEASUREITEMSTRUCT has no window handle, so the control is looked up by its ID.
    if (wParam && reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlType != ODT_MENU)
      child = GetDlgItem(parent, static_cast<int>(reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlID));
    break;
  case WM_COMPAREITEM:
    child = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam)->hwndItem;
    break;
  case WM_DELETEITEM:
    child = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->hwndItem;
    break;
  default:
    break;
  }
  // Drops handles that are not below the parent. WM_CTLCOLORDLG, for one, names the dialog itself,
  // and a window is not its own child.
  return child && IsChild(parent, child) ? child : nullptr;
}

bool ReflectNotifications(HWND parent, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  HWND child = ReflectionTarget(parent, msg, wParam, lParam);
  // False leaves result untouched, and the parent goes on with its own handling.
  if (!child || !MappedWindow::FromHandle(child))
    return false;
  result = SendMessageA(child, OCM__BASE + msg, wParam, lParam);
  return true;
}

LRESULT DefaultReflectionHandler(HWND child, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(child, msg - OCM__BASE, wParam, lParam);
}
