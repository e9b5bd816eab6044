#pragma once
#include <windows.h>

// The bitmap resources the skinned controls draw from, and the drawing they share.

// A bitmap resource of the program's resource module, or none. A DIB section keeps the
// resource's own pixels whatever the screen's depth.
HBITMAP LoadSkinBitmap(UINT id, bool dibSection = false);

// Copies width x height pixels of the bitmap, from its top-left corner, to (x, y).
void BlitBitmap(HDC target, HBITMAP bitmap, int x, int y, int width, int height);
