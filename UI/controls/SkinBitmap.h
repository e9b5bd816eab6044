#pragma once
#include <windows.h>

// The bitmap resources the skinned controls draw from, and the drawing they share.

// A bitmap resource of the program's resource module, or none. A DIB section keeps the
// resource's own pixels whatever the screen's depth.
HBITMAP LoadSkinBitmap(UINT id, bool dibSection = false);

// Copies width x height pixels of the bitmap, from its top-left corner, to (x, y).
void BlitBitmap(HDC target, HBITMAP bitmap, int x, int y, int width, int height);

// Runs paint on the DC a WM_PAINT brings in wParam, or between BeginPaint and EndPaint.
template <class Paint>
void PaintWindow(HWND hwnd, WPARAM wParam, Paint paint) {
  if (wParam) {
    paint(reinterpret_cast<HDC>(wParam));
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  paint(dc);
  EndPaint(hwnd, &ps);
}
