#pragma once
#include <windows.h>

#include <functional>

// WM_PAINT of a window that paints itself whole: into the DC the message brings in wParam,
// or else between BeginPaint and EndPaint.
void PaintWindow(HWND window, WPARAM givenDc, const std::function<void(HDC)>& paint);
