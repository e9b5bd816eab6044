#pragma once
#include <windows.h>

#include <functional>

// WM_PAINT of a window that paints itself whole: into the DC the message gives, or else
// between BeginPaint and EndPaint.
void PaintClient(HWND window, WPARAM givenDc, const std::function<void(HDC)>& paint);

// Copies bitmap resource bitmapId unscaled to the client area's corner; a bitmap that does
// not load paints nothing.
void PaintResourceBitmap(HWND window, HDC dc, UINT bitmapId);
