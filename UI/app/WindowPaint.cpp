/*
 * Loads the bitmap for each call and deletes it after the copy, so nothing is cached.
 */
#include "WindowPaint.h"

#include "SkinBitmap.h"

void PaintResourceBitmap(HWND window, HDC dc, UINT bitmapId) {
  HBITMAP bitmap = LoadSkinBitmap(bitmapId);
  if (!bitmap)
    return;
  RECT client;
  GetClientRect(window, &client);
  BlitBitmap(dc, bitmap, 0, 0, client.right, client.bottom);
  DeleteObject(bitmap);
}
