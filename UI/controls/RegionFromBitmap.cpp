/*
 * Builds a window region from the pixels of a bitmap. The bitmap is copied into a 32-bit DIB
 * section, ScanOpaqueRuns reads its memory row by row, and the batcher passes groups of rectangles
 * to CombineBatch, which unites them into one region. RegionFromBitmap leaves the region to its
 * caller, and SetWindowRegionFromBitmap passes it on to the window.
 */
#include "RegionFromBitmap.h"

#include <cstring>
#include <vector>

#include "AppModule.h"
#include "RegionRuns.h"

namespace {
// Adds one batch of rectangles to the region built so far.
void CombineBatch(HRGN& result, const std::vector<RunRect>& rects, const RunRect& bound) {
  // Header and rectangles must lie in one block: 2000 rectangles take 32 + 2000 * 16 = 32032
  // bytes.
  std::vector<unsigned char> buffer(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(rects.size());
  data->rdh.nRgnSize = 0;
  data->rdh.rcBound = RECT{bound.left, bound.top, bound.right, bound.bottom};
  static_assert(sizeof(RunRect) == sizeof(RECT), "a run is laid out as a RECT");
  if (!rects.empty())
    std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
  HRGN part = ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()), data);
  if (!part)
    return;
  // The first part becomes the result itself; later parts are merged into it and deleted here.
  if (!result) {
    result = part;
    return;
  }
  CombineRgn(result, result, part, RGN_OR);
  DeleteObject(part);
}
}  // namespace

HRGN RegionFromBitmap(HBITMAP bitmap, COLORREF key, COLORREF tolerance, bool offset) {
  if (!bitmap)
    return nullptr;
  BITMAP info = {};
  if (!GetObjectA(bitmap, sizeof info, &info))
    return nullptr;
  HDC memory = CreateCompatibleDC(nullptr);
  if (!memory)
    return nullptr;
  const int w = info.bmWidth;
  const int h = info.bmHeight;
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  bmi.bmiHeader.biHeight = h;  // bottom-up
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(memory, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib || !bits) {
    if (dib)
      DeleteObject(dib);
    DeleteDC(memory);
    return nullptr;
  }
  HGDIOBJ oldDib = SelectObject(memory, dib);
  HDC source = CreateCompatibleDC(memory);
  if (!source) {
    SelectObject(memory, oldDib);
    DeleteObject(dib);
    DeleteDC(memory);
    return nullptr;
  }
  // A bitmap can be selected into only one DC at a time, so the caller must not have it selected
  // elsewhere.
  HGDIOBJ oldBitmap = SelectObject(source, bitmap);
  BitBlt(memory, 0, 0, w, h, source, 0, 0, SRCCOPY);
  // GDI may queue drawing calls; the copy has to be finished before the pixels are read straight
  // from memory.
  GdiFlush();

  HRGN result = nullptr;
  RunBatcher batcher(
      [&result](const std::vector<RunRect>& rects, const RunRect& bound) {
        CombineBatch(result, rects, bound);
      });
  // 32-bit rows need no padding; the top row is the last in memory.
  const uint32_t* pixels = static_cast<const uint32_t*>(bits);
  // For a 4 x 3 bitmap the scan starts at pixel 8 and steps by -4, visiting rows at 8, 4 and 0.
  ScanOpaqueRuns(pixels + static_cast<ptrdiff_t>(h - 1) * w, -static_cast<ptrdiff_t>(w), w, h,
                 MakeTransparentRange(key, tolerance), batcher);
  // Delivers the last partial batch, which for fewer than 2000 runs is the only one.
  batcher.Finish();

  SelectObject(source, oldBitmap);
  DeleteDC(source);
  SelectObject(memory, oldDib);
  DeleteObject(dib);
  DeleteDC(memory);

  if (result && offset) {
    OffsetRgn(result, GetSystemMetrics(SM_CXFIXEDFRAME),
              GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION));
  }
  return result;
}

void SetWindowRegionFromBitmap(HWND window, UINT bitmapId, bool offset, COLORREF key) {
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageA(g_AppModule.ResourceInstance(), MAKEINTRESOURCEA(LOWORD(bitmapId)), IMAGE_BITMAP,
                 0, 0, LR_CREATEDIBSECTION));
  // With key as its own tolerance, a key byte of 100 makes 100 to 200 transparent in that channel.
  HRGN region = RegionFromBitmap(bitmap, key, key, offset);
  SetWindowRgn(window, region, TRUE);  // the window owns the region from here
  if (bitmap)
    DeleteObject(bitmap);
}
