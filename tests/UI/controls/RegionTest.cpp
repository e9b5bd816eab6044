/*
 * Checks the GDI side: RegionFromBitmap turns a bitmap into a region that leaves out the key
 * colour, and SetWindowRegionFromBitmap gives such a region to a window. The first tests build
 * their bitmaps in code with MakeBitmap and compare the region's box, rectangles or single points.
 * The WindowShape tests load a bitmap resource and read the region back from a real window. The
 * test that receives a region or bitmap deletes it.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "DialogSkinsTestIds.h"
#include "RegionFromBitmap.h"

namespace {
constexpr COLORREF kMagenta = RGB(0xFF, 0x00, 0xFF);

// A 32-bit bitmap made in code; pixel(x, y) gives 0x00RRGGBB, y = 0 the top row.
HBITMAP MakeBitmap(int w, int h, const std::function<uint32_t(int, int)>& pixel) {
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  bmi.bmiHeader.biHeight = -h;  // top-down
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Rows of 32-bit pixels need no padding, so y * w + x finds a pixel. The memory belongs to the
  // bitmap and goes when the caller deletes it.
  uint32_t* p = static_cast<uint32_t*>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p[y * w + x] = pixel(x, y);
  return bitmap;
}

DWORD RectCount(HRGN region) {
  // A call without a buffer returns the size in bytes; the second call fills a buffer of that
  // size, whose header holds the count.
  DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<unsigned char> data(size);
  GetRegionData(region, size, reinterpret_cast<RGNDATA*>(data.data()));
  return reinterpret_cast<RGNDATA*>(data.data())->rdh.nCount;
}

bool SameAsRect(HRGN region, const RECT& r) {
  HRGN rect = CreateRectRgnIndirect(&r);
  bool same = EqualRgn(region, rect);
  DeleteObject(rect);
  return same;
}

TEST(RegionFromBitmap, AllKeyGivesAnEmptyRegion) {
  HBITMAP bitmap = MakeBitmap(6, 4, [](int, int) { return 0xFF00FFu; });
  HRGN region = RegionFromBitmap(bitmap, kMagenta, kMagenta, false);
  ASSERT_TRUE(region);
  RECT box;
  // An empty region is still a valid handle, unlike the null that a missing bitmap gives.
  EXPECT_EQ(GetRgnBox(region, &box), NULLREGION);
  DeleteObject(region);
  DeleteObject(bitmap);
}

TEST(RegionFromBitmap, NoKeyGivesTheWholeBitmap) {
  // The largest value is 224 * 7 + 443 = 2011, or 0x7DB, so the red byte stays 0 and no pixel can
  // be magenta.
  HBITMAP bitmap = MakeBitmap(225, 444, [](int x, int y) { return x * 7u + y; });
  HRGN region = RegionFromBitmap(bitmap, kMagenta, kMagenta, false);
  ASSERT_TRUE(region);
  EXPECT_TRUE(SameAsRect(region, RECT{0, 0, 225, 444}));
  DeleteObject(region);
  DeleteObject(bitmap);
}

// 4500 runs in one row go in three batches and come out as one region of 4500 rectangles.
TEST(RegionFromBitmap, BatchesCombineIntoOneRegion) {
  HBITMAP bitmap = MakeBitmap(9000, 1, [](int x, int) { return x % 2 ? 0xFF00FFu : 0x102030u; });
  HRGN region = RegionFromBitmap(bitmap, kMagenta, kMagenta, false);
  ASSERT_TRUE(region);
  EXPECT_EQ(RectCount(region), 4500u);
  RECT box;
  GetRgnBox(region, &box);
  // Even x are opaque, so the last run is pixel 8998 and the box ends one past it, at 8999.
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 8999);
  EXPECT_TRUE(PtInRegion(region, 8998, 0));
  EXPECT_FALSE(PtInRegion(region, 8997, 0));
  DeleteObject(region);
  DeleteObject(bitmap);
}

TEST(RegionFromBitmap, OffsetPutsPixelZeroAtTheClientCorner) {
  HBITMAP bitmap = MakeBitmap(225, 444, [](int, int) { return 0x808080u; });
  HRGN region = RegionFromBitmap(bitmap, kMagenta, kMagenta, true);
  ASSERT_TRUE(region);
  // A window region is measured from the window's corner, not the client area's, so the offset
  // adds the frame and, downwards, the caption as well.
  const int dx = GetSystemMetrics(SM_CXFIXEDFRAME);
  const int dy = GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION);
  EXPECT_TRUE(SameAsRect(region, RECT{dx, dy, dx + 225, dy + 444}));
  DeleteObject(region);
  DeleteObject(bitmap);
}

TEST(RegionFromBitmap, NoBitmapNoRegion) {
  EXPECT_EQ(RegionFromBitmap(nullptr, kMagenta, kMagenta, true), nullptr);
}

struct ShapePoint {
  int x, y;  // a pixel of the test's shape bitmap
  bool inside;
};

// The shape bitmap: a block at x 2-9, y 3-7, a near-magenta pixel at (12, 1) and a black
// one at (14, 10); magenta elsewhere.
const ShapePoint kShapePoints[] = {
    {2, 3, true},  {9, 7, true},   {5, 5, true},  {12, 1, true},  {14, 10, true},
    {1, 3, false}, {10, 3, false}, {2, 2, false}, {2, 8, false},  {0, 0, false},
    {15, 11, false}, {13, 1, false},
};

// The parameter is the offset flag. The window is never shown and has no frame or caption of its
// own; the offset comes from system metrics all the same.
class WindowShape : public testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 80, 80, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_TRUE(window);
  }
  void TearDown() override { DestroyWindow(window); }
  HWND window = nullptr;
};

TEST_P(WindowShape, RegionOfTheBitmapResource) {
  const bool offset = GetParam();
  // The id carries a bit above its low word, and the bitmap must load nevertheless.
  SetWindowRegionFromBitmap(window, IDB_TEST_SHAPE | 0x10000, offset, kMagenta);
  // GetWindowRgn copies into an existing region, so one has to be created first, and the copy is
  // the test's to delete.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetWindowRgn(window, region), COMPLEXREGION);
  const int dx = offset ? GetSystemMetrics(SM_CXFIXEDFRAME) : 0;
  const int dy = offset ? GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION) : 0;
  for (const ShapePoint& p : kShapePoints)
    EXPECT_EQ(PtInRegion(region, dx + p.x, dy + p.y) != 0, p.inside) << p.x << "," << p.y;
  DeleteObject(region);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutOffset, WindowShape, testing::Bool());

// A bitmap that does not load takes the window's shape away.
TEST_F(WindowShape, MissingBitmapLeavesTheWindowRectangular) {
  // The window gets a shape first, so that the next call has one to remove. TEST_F supplies no
  // parameter, so GetParam must not be called here.
  SetWindowRegionFromBitmap(window, IDB_TEST_SHAPE, false, kMagenta);
  SetWindowRegionFromBitmap(window, 59997, false, kMagenta);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn returns ERROR for a window that has no region.
  EXPECT_EQ(GetWindowRgn(window, region), ERROR);
  DeleteObject(region);
}
}  // namespace
