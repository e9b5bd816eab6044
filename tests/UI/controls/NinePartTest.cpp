#include <gtest/gtest.h>

#include <vector>

#include "NinePart.h"

namespace {

bool Same(const PixelRect& a, const PixelRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Counts how often each pixel of a width x height area is covered by the rectangles.
std::vector<int> Coverage(int width, int height, const std::vector<PixelRect>& rects) {
  std::vector<int> hits(width * height, 0);
  for (const PixelRect& r : rects)
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x)
        if (x >= 0 && y >= 0 && x < width && y < height) ++hits[y * width + x];
        else ADD_FAILURE() << "pixel " << x << "," << y << " lies outside";
  return hits;
}

}  // namespace

TEST(NinePart, SmallSourceOnAWideButton) {
  const auto copies = NinePartLayout(40, 20, 8, 8);
  const NinePartCopy expected[9] = {
      {{0, 0, 2, 2}, {0, 0, 2, 2}, false},      // top-left corner
      {{0, 18, 2, 2}, {0, 6, 2, 2}, false},     // bottom-left
      {{38, 0, 2, 2}, {6, 0, 2, 2}, false},     // top-right
      {{38, 18, 2, 2}, {6, 6, 2, 2}, false},    // bottom-right
      {{2, 2, 36, 16}, {2, 2, 4, 4}, true},     // centre
      {{2, 0, 36, 2}, {2, 0, 4, 2}, true},      // top edge
      {{0, 2, 2, 16}, {0, 2, 2, 4}, true},      // left edge
      {{2, 18, 36, 2}, {2, 6, 4, 2}, true},     // bottom edge
      {{38, 2, 2, 16}, {6, 2, 2, 4}, true},     // right edge
  };
  for (int i = 0; i < 9; ++i) {
    EXPECT_TRUE(Same(copies[i].target, expected[i].target)) << "copy " << i;
    EXPECT_TRUE(Same(copies[i].source, expected[i].source)) << "copy " << i;
    EXPECT_EQ(copies[i].stretched, expected[i].stretched) << "copy " << i;
  }
}

// Whatever the sizes, the copies cover the face and read the source each exactly once,
// and a corner is never scaled.
TEST(NinePart, CopiesTileFaceAndSourceExactly) {
  struct Sizes { int W, H, w, h; };
  const Sizes cases[] = {
      {40, 20, 8, 8}, {30, 11, 7, 5}, {57, 23, 57, 23}, {12, 12, 3, 3}, {100, 30, 20, 10},
  };
  for (const Sizes& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -> " << c.W << "x" << c.H);
    std::vector<PixelRect> targets, sources;
    for (const NinePartCopy& copy : NinePartLayout(c.W, c.H, c.w, c.h)) {
      if (copy.target.width > 0 && copy.target.height > 0) targets.push_back(copy.target);
      if (copy.source.width > 0 && copy.source.height > 0) sources.push_back(copy.source);
      if (!copy.stretched) {
        EXPECT_EQ(copy.target.width, copy.source.width);
        EXPECT_EQ(copy.target.height, copy.source.height);
      }
    }
    for (int hits : Coverage(c.W, c.H, targets)) ASSERT_EQ(hits, 1);
    for (int hits : Coverage(c.w, c.h, sources)) ASSERT_EQ(hits, 1);
  }
}
