// Reading a window's pixels from the screen and keeping them as screenshots.
#include <direct.h>

#include <cstdlib>

#include "ui_driver.h"

namespace ui_driver {

namespace {

Image ReadScreen(const RECT& r) {
  Image img;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return img;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib) {
    HGDIOBJ old = SelectObject(mem, dib);
    if (BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY | CAPTUREBLT)) {
      GdiFlush();
      img.width = w;
      img.height = h;
      img.pixels.resize(size_t(w) * h);
      const auto* p = static_cast<const DWORD*>(bits);
      for (size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF);
    }
    SelectObject(mem, old);
    DeleteObject(dib);
  }
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return img;
}

RECT ScreenRect(HWND window, bool clientOnly) {
  RECT r{};
  if (clientOnly) {
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  } else {
    GetWindowRect(window, &r);
  }
  RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  IntersectRect(&r, &r, &screen);
  return r;
}

// No window of another program lies above it over r (its own menus and tips may).
bool OnTop(HWND window, const RECT& r) {
  HWND root = GetAncestor(window, GA_ROOT);
  DWORD pid = 0;
  GetWindowThreadProcessId(root, &pid);
  for (HWND w = GetWindow(root, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    RECT other, overlap;
    if (owner != pid && IsWindowVisible(w) && GetWindowRect(w, &other) &&
        IntersectRect(&overlap, &other, &r))
      return false;
  }
  return true;
}

// Reads until a settled image satisfies ok; true when one did, with the image in shot (else
// the last one read).
bool Capture(HWND window, bool clientOnly, const std::function<bool(const Image&)>& ok,
             Image& shot, DWORD timeoutMs) {
  shot = Image();
  DesktopLock lock;
  if (!lock.Held() || !BringToFront(window)) return false;
  if (!Send(window, WM_NULL)) return false;  // the program has handled everything sent before
  const RECT r = ScreenRect(window, clientOnly);
  // Settled when a read matches one of the last few: a blinking caret alternates two pictures.
  std::vector<Image> seen;
  return WaitUntil([&] {
    shot = ReadScreen(r);
    bool settled = false;
    for (const Image& earlier : seen) settled = settled || earlier.pixels == shot.pixels;
    settled = settled && !shot.Empty() && OnTop(window, r);
    if (seen.size() == 4) seen.erase(seen.begin());
    seen.push_back(shot);
    return settled && (!ok || ok(shot));
  }, timeoutMs);
}

Image Settled(HWND window, bool clientOnly) {
  Image shot;
  return Capture(window, clientOnly, nullptr, shot, kWait) ? shot : Image();
}

}  // namespace

bool Image::Has(COLORREF colour) const {
  for (COLORREF p : pixels)
    if (p == colour) return true;
  return false;
}

Image CaptureWindow(HWND window) { return Settled(window, false); }
Image CaptureClient(HWND window) { return Settled(window, true); }

bool WaitCapture(HWND window, bool clientOnly, const std::function<bool(const Image&)>& ok,
                 Image& shot, DWORD timeoutMs) {
  return Capture(window, clientOnly, ok, shot, timeoutMs);
}

std::string SaveScreenshot(const Image& image, const std::string& test, const std::string& name) {
  const char* build = std::getenv("QUILLORA_BUILD_DIR");
  std::string dir = build && *build ? build : ".";
  if (dir[0] == '/') dir = "Z:" + dir;  // a Unix path, seen through Wine's Z: drive
  for (const std::string& part : {std::string("screenshots"), test}) {
    dir += "\\" + part;
    _mkdir(dir.c_str());
  }
  const std::string path = dir + "\\" + name + ".png";
  return SavePng(image, path) ? path : std::string();
}

}  // namespace ui_driver
