/*
 * Loads bitmap resources and copies them to a device context through a temporary memory DC; the
 * caller deletes what it loaded.
 */
#include "SkinBitmap.h"

#include "AppModule.h"

HBITMAP LoadSkinBitmap(UINT id, bool dibSection) {
  return static_cast<HBITMAP>(LoadImageA(g_AppModule.ResourceInstance(), MAKEINTRESOURCEA(id),
                                         IMAGE_BITMAP, 0, 0,
                                         dibSection ? LR_CREATEDIBSECTION : 0));
}

void BlitBitmap(HDC target, HBITMAP bitmap, int x, int y, int width, int height) {
  HDC source = CreateCompatibleDC(target);
  HGDIOBJ old = SelectObject(source, bitmap);
  BitBlt(target, x, y, width, height, source, 0, 0, SRCCOPY);
  // Deselects the bitmap, which its owner could not delete otherwise.
  SelectObject(source, old);
  DeleteDC(source);
}
