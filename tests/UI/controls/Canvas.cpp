/*
 * Keeps a 32-bit DIB section selected in a memory DC, so that GDI draws into the same pixels that
 * Fill and At reach directly through m_bits. The loaders fetch bitmap resources for such drawing;
 * the caller of LoadTestBitmap must delete the handle.
 */
#include "Canvas.h"

Canvas::Canvas(int width, int height) : m_width(width), m_height(height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // Row 0 is then the top one, which the index y * m_width + x relies on.
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  m_dc = CreateCompatibleDC(nullptr);
  m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits),
                              nullptr, 0);
  m_old = SelectObject(m_dc, m_bitmap);
}

Canvas::~Canvas() {
  // A bitmap still selected in a DC cannot be deleted, so the first one goes back in beforehand.
  SelectObject(m_dc, m_old);
  DeleteObject(m_bitmap);
  DeleteDC(m_dc);
}

void Canvas::Fill(COLORREF c) {
  // GDI may batch its drawing; the flush finishes it before the memory is touched.
  GdiFlush();
  // Red and blue swap places: RGB(0x12, 0x34, 0x56) is the COLORREF 0x563412 but the pixel
  // 0x123456.
  const DWORD v = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  for (int i = 0; i < m_width * m_height; ++i)
    m_bits[i] = v;
}

COLORREF Canvas::At(int x, int y) const {
  GdiFlush();
  const DWORD v = m_bits[y * m_width + x];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

void Canvas::Draw(HBITMAP bitmap, int x) {
  BITMAP bm = {};
  GetObjectA(bitmap, sizeof bm, &bm);
  HDC source = CreateCompatibleDC(m_dc);
  HGDIOBJ old = SelectObject(source, bitmap);
  BitBlt(m_dc, x, 0, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

HBITMAP LoadTestBitmap(UINT id) {
  return static_cast<HBITMAP>(
      LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, 0));
}

SIZE BitmapSize(UINT id) {
  BITMAP bm = {};
  // A resource that does not load gives a size of 0 by 0.
  if (HBITMAP bitmap = LoadTestBitmap(id)) {
    GetObjectA(bitmap, sizeof bm, &bm);
    DeleteObject(bitmap);
  }
  return {bm.bmWidth, bm.bmHeight};
}
