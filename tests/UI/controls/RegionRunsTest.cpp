/*
 * Checks that ScanOpaqueRuns cuts rows of pixels into rectangles of opaque runs, and that
 * RunBatcher hands these on in batches. Scan joins the two: it turns rows of letters into pixels,
 * runs the scanner over them and collects what the batcher's callback receives. The tables then
 * compare rectangles, bounds and batch sizes. Finish has to follow the scan, because it hands over
 * the runs still in the buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RegionRuns.h"

namespace {
// Red and blue are equal here, so the value is the same read as 0x00RRGGBB or as a COLORREF,
// 0x00BBGGRR.
constexpr uint32_t kMagenta = 0xFF00FF;

// Pixels as a 32-bit DIB holds them (0x00RRGGBB), by letter.
uint32_t Pixel(char c) {
  switch (c) {
  case 'K': return 0xFF00FF;  // magenta
  case 'O': return 0x336699;  // opaque
  case 'F': return 0xFE00FF;  // next to magenta
  case 'R': return 0xFF0000;  // red
  case 'B': return 0x0000FF;  // blue
  case 'W': return 0xFFFFFF;
  case 'G': return 0x7F8080;  // just below a range that starts at 0x80
  case 'k': return 0x000000;  // black
  case 'g': return 0x010101;  // next to black
  default: return 0x123456;
  }
}

struct Batch {
  std::vector<RunRect> rects;
  RunRect bound;
};

// Scans rows given top first, stored top-down or bottom-up as a DIB would be.
std::vector<Batch> Scan(const std::vector<std::string>& rows, uint32_t key, uint32_t tolerance,
                        bool bottomUp) {
  const int h = static_cast<int>(rows.size());
  const int w = h ? static_cast<int>(rows[0].size()) : 0;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    int stored = bottomUp ? h - 1 - y : y;
    for (int x = 0; x < w; ++x)
      pixels[static_cast<size_t>(stored) * w + x] = Pixel(rows[y][x]);
  }
  std::vector<Batch> batches;
  RunBatcher batcher([&](const std::vector<RunRect>& rects, const RunRect& bound) {
    batches.push_back({rects, bound});
  });
  // The scan starts at the picture's top row. Bottom-up, that row is stored last, so the pointer
  // skips h - 1 rows and the negative stride walks back: two rows of 5 start at pixel 5 and step
  // by -5. With no rows w is 0, which makes the offset 0 too.
  const uint32_t* first = pixels.data() + (bottomUp ? static_cast<size_t>(h - 1) * w : 0);
  ScanOpaqueRuns(first, bottomUp ? -w : w, w, h, MakeTransparentRange(key, tolerance), batcher);
  batcher.Finish();
  return batches;
}

struct ScanCase {
  const char* name;
  std::vector<std::string> rows;
  uint32_t key;        // COLORREF
  uint32_t tolerance;  // COLORREF
  // Right and bottom lie one past the last pixel: "OOO" in row 0 gives {0, 0, 3, 1}.
  std::vector<RunRect> rects;
};

// Magenta used as its own tolerance matches nothing but itself: FF + FF is capped at FF, and 00 +
// 00 stays 00. Runs in neighbouring rows stay separate rectangles even when they line up.
const ScanCase kScanCases[] = {
    {"all_key_gives_nothing", {"KKK", "KKK"}, kMagenta, kMagenta, {}},
    {"no_key_gives_a_row_each", {"OOO", "OOO"}, kMagenta, kMagenta, {{0, 0, 3, 1}, {0, 1, 3, 2}}},
    {"opaque_key_key_opaque_opaque", {"KKKKK", "OKKOO"}, kMagenta, kMagenta,
     {{0, 1, 1, 2}, {3, 1, 5, 2}}},
    {"next_to_magenta_is_opaque", {"FKF"}, kMagenta, kMagenta, {{0, 0, 1, 1}, {2, 0, 3, 1}}},
    // A key whose red and blue differ: a red pixel is the key, a blue one is not.
    {"red_key_is_compared_with_red", {"RBR"}, 0x0000FF, 0, {{1, 0, 2, 1}}},
    {"black_key_exact", {"gOk", "kOK"}, 0x000000, 0x000000, {{0, 0, 2, 1}, {1, 1, 3, 2}}},
    // Key + tolerance is capped at 255: 0x80 to 0xFF in every byte is transparent.
    {"tolerance_range_capped", {"WGW"}, 0x808080, 0x808080, {{1, 0, 2, 1}}},
};

class RegionScan : public testing::TestWithParam<ScanCase> {};

TEST_P(RegionScan, RunsOfOpaquePixels) {
  for (bool bottomUp : {false, true}) {
    std::vector<Batch> batches = Scan(GetParam().rows, GetParam().key, GetParam().tolerance,
                                      bottomUp);
    // One batch is due even when no pixel is opaque, since Finish hands over an empty one.
    ASSERT_EQ(batches.size(), 1u) << "bottomUp " << bottomUp;
    EXPECT_EQ(batches[0].rects, GetParam().rects) << "bottomUp " << bottomUp;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RegionScan, testing::ValuesIn(kScanCases),
                         [](const testing::TestParamInfo<ScanCase>& info) {
                           return std::string(info.param.name);
                         });

// gtest lists the table cases under Table/RegionScan, so this plain TEST can use the name without
// the fixture.
TEST(RegionScan, BoundOfABatchCoversItsRects) {
  std::vector<Batch> batches = Scan({"KKKKK", "KOKKK", "KKKOO"}, kMagenta, kMagenta, true);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].bound, (RunRect{1, 1, 5, 3}));
}

TEST(RegionScan, EmptyBatchKeepsTheEmptyBound) {
  std::vector<Batch> batches = Scan({"KK"}, kMagenta, kMagenta, false);
  ASSERT_EQ(batches.size(), 1u);
  // Left and top start high to take a minimum, right and bottom start at 0 to take a maximum;
  // without a run they stay so.
  EXPECT_EQ(batches[0].bound, (RunRect{0x7FFFFFFF, 0x7FFFFFFF, 0, 0}));
}

struct BatchCase {
  int runs;
  std::vector<size_t> sizes;
};

class RegionBatches : public testing::TestWithParam<BatchCase> {};

// Rows of "OK" pairs, 1500 runs a row.
TEST_P(RegionBatches, AtMost2000RectanglesARegion) {
  const int perRow = 1500;
  std::vector<std::string> rows;
  for (int left = GetParam().runs; left > 0; left -= perRow) {
    // The last row may hold fewer runs and is padded with "KK", because Scan takes the width of
    // the first row for all. 2001 runs make rows of 1500 and 501, so the first batch spans both.
    int n = left < perRow ? left : perRow;
    std::string row;
    for (int i = 0; i < perRow; ++i)
      row += i < n ? "OK" : "KK";
    rows.push_back(row);
  }
  std::vector<size_t> sizes;
  size_t total = 0;
  for (const Batch& b : Scan(rows, kMagenta, kMagenta, true)) {
    sizes.push_back(b.rects.size());
    total += b.rects.size();
  }
  EXPECT_EQ(sizes, GetParam().sizes);
  EXPECT_EQ(total, static_cast<size_t>(GetParam().runs));
}

// A batch goes out as soon as it holds 2000 runs, not when the next run arrives. That is why 4000
// runs end with a batch of 0 from Finish.
INSTANTIATE_TEST_SUITE_P(Table, RegionBatches,
                         testing::Values(BatchCase{4500, {2000, 2000, 500}},
                                         BatchCase{4000, {2000, 2000, 0}},
                                         BatchCase{1999, {1999}}, BatchCase{2001, {2000, 1}}));

TEST(RegionBatches, BufferGrowsAHundredAtATimeUpToOneBatch) {
  std::vector<size_t> capacities;
  // The callback asks the batcher that owns it, so it goes through a pointer set after
  // construction and before the first Add.
  RunBatcher* self = nullptr;
  RunBatcher batcher([&](const std::vector<RunRect>&, const RunRect&) {
    capacities.push_back(self->Capacity());
  });
  self = &batcher;
  EXPECT_EQ(batcher.Capacity(), 100u);
  for (int i = 0; i < 101; ++i)
    batcher.Add(RunRect{i, 0, i + 1, 1});
  EXPECT_EQ(batcher.Capacity(), 200u);
  for (int i = 101; i < 4500; ++i)
    batcher.Add(RunRect{i, 0, i + 1, 1});
  batcher.Finish();
  // The buffer keeps its size after a batch, so the last one, with 500 runs, still reports 2000.
  EXPECT_EQ(capacities, (std::vector<size_t>{2000, 2000, 2000}));
}
}  // namespace
