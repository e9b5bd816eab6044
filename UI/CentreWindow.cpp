/*
 * Centres a window on whatever GetParent returns: the parent of a child window, the owner of a
 * top-level popup.
 */
#include "CentreWindow.h"

void CentreOnOwner(HWND window) {
  HWND owner = GetParent(window);
  if (!owner)
    return;
  RECT o, w;
  GetWindowRect(owner, &o);
  GetWindowRect(window, &w);
  SetWindowPos(window, nullptr, o.left + ((o.right - o.left) - (w.right - w.left)) / 2,
               o.top + ((o.bottom - o.top) - (w.bottom - w.top)) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
