/*
 * Centres a dialog by halving the difference between its size and that of its owner or the primary
 * screen.
 */
#include "CentreOnOwner.h"

void CentreOnOwner(HWND dialog) {
  RECT area, own;
  HWND owner = GetWindow(dialog, GW_OWNER);
  // A failed GetWindowRect leaves no usable rectangle, so the screen stands in.
  if (!owner || !GetWindowRect(owner, &area))
    SetRect(&area, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  GetWindowRect(dialog, &own);
  const int width = own.right - own.left, height = own.bottom - own.top;
  SetWindowPos(dialog, nullptr, area.left + ((area.right - area.left) - width) / 2,
               area.top + ((area.bottom - area.top) - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
