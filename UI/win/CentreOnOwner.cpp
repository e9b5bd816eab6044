/*
 * Averages the opposite edges of the owner or work area to place the window, then clamps the
 * position without changing size, stacking order or activation.
 */
#include "CentreOnOwner.h"

void CentreOnOwner(HWND window) {
  if (!window)
    return;
  HWND owner = GetWindow(window, GW_OWNER);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoA(MonitorFromWindow(owner ? owner : window, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  RECT area = work;
  if (owner && IsWindowVisible(owner) && !IsIconic(owner))
    GetWindowRect(owner, &area);
  RECT own;
  GetWindowRect(window, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  // With area edges 100 and 900 and a width of 300, x is 350, leaving 250 on either side.
  int x = (area.left + area.right - width) / 2;
  int y = (area.top + area.bottom - height) / 2;
  if (x + width > work.right)
    x = work.right - width;
  // Tested after the right edge, so a window wider than the work area keeps its left side visible.
  if (x < work.left)
    x = work.left;
  if (y + height > work.bottom)
    y = work.bottom - height;
  if (y < work.top)
    y = work.top;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
