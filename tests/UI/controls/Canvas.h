#pragma once
#include <windows.h>

// A 32-bit picture the tests draw into and read back pixel by pixel.
class Canvas {
public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return m_dc; }
  int width() const { return m_width; }
  int height() const { return m_height; }
  void Fill(COLORREF color);
  COLORREF At(int x, int y) const;
  // Copies a bitmap in unscaled with its left edge at x.
  void Draw(HBITMAP bitmap, int x);

private:
  int m_width, m_height;
  HDC m_dc;
  HBITMAP m_bitmap;
  HGDIOBJ m_old;
  DWORD* m_bits = nullptr;
};

// A bitmap resource of this program, or none.
HBITMAP LoadTestBitmap(UINT id);
SIZE BitmapSize(UINT id);
