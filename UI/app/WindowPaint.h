#pragma once
#include <windows.h>

// Copies bitmap resource bitmapId unscaled to the client area's corner; a bitmap that does
// not load paints nothing.
void PaintResourceBitmap(HWND window, HDC dc, UINT bitmapId);
