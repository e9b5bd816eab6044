#include "WindowPaint.h"

#include "AppModule.h"

void PaintResourceBitmap(HWND window, HDC dc, UINT bitmapId) {
  HBITMAP bitmap = LoadBitmapA(g_AppModule.ResourceInstance(), MAKEINTRESOURCEA(bitmapId));
  if (!bitmap)
    return;
  RECT client;
  GetClientRect(window, &client);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
}
