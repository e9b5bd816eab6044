#pragma once
#include <windows.h>

// The region of a bitmap's pixels outside the transparent range (key to key + tolerance per
// colour byte): the union of one rectangle per run of opaque pixels of each row. With offset,
// moved right by the fixed frame's width and down by its height plus the caption's, so that
// pixel (0, 0) lies at the client area's corner of a captioned dialog. None when the bitmap
// is missing or the scan cannot be set up.
HRGN RegionFromBitmap(HBITMAP bitmap, COLORREF key, COLORREF tolerance, bool offset);

// Gives window the shape of bitmap resource LOWORD(bitmapId) of the program's module, with
// key (and key again as tolerance) transparent; the region then belongs to the window. A
// bitmap that does not load leaves the window rectangular.
void SetWindowRegionFromBitmap(HWND window, UINT bitmapId, bool offset, COLORREF key);
