/*
 * Runs one paint callback for either DC source; a given DC stays the sender's.
 */
#include "PaintWindow.h"

void PaintWindow(HWND window, WPARAM givenDc, const std::function<void(HDC)>& paint) {
  if (HDC given = reinterpret_cast<HDC>(givenDc)) {
    paint(given);
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  paint(dc);
  EndPaint(window, &ps);
}
