// A bitmap resource of the test program itself (linked with the dialer's resources) as an
// image to compare with what the screen shows.
#pragma once

#include <windows.h>

#include <vector>

#include "ui_driver.h"

namespace resource_bitmap {

inline ui_driver::Image Load(UINT id) {
  ui_driver::Image img;
  auto bitmap = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id),
                                                IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!bitmap) return img;
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = info.bmWidth;
  bi.bmiHeader.biHeight = -info.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<DWORD> bits(size_t(info.bmWidth) * info.bmHeight);
  HDC dc = GetDC(nullptr);
  if (GetDIBits(dc, bitmap, 0, info.bmHeight, bits.data(), &bi, DIB_RGB_COLORS) == info.bmHeight) {
    img.width = info.bmWidth;
    img.height = info.bmHeight;
    for (DWORD p : bits) img.pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
  }
  ReleaseDC(nullptr, dc);
  DeleteObject(bitmap);
  return img;
}

}  // namespace resource_bitmap
