#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The scan behind a window's shape: one one-pixel-high rectangle per run of opaque pixels of
// each row, handed on in batches so no region is built from too many rectangles at once.

// One rectangle, laid out as a Windows RECT.
struct RunRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

inline bool operator==(const RunRect& a, const RunRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The colours counted as transparent: for each of red, green and blue, from the key's byte to
// the key's byte plus the tolerance's, at most 255.
struct TransparentRange {
  uint8_t low[3];
  uint8_t high[3];
};

// key and tolerance are COLORREFs (0x00BBGGRR).
TransparentRange MakeTransparentRange(uint32_t key, uint32_t tolerance);
// pixel as a 32-bit DIB holds it (0x00RRGGBB).
bool IsTransparentPixel(uint32_t pixel, const TransparentRange& range);

// Collects rectangles in a buffer grown kGrowth at a time and hands them on, with their
// bounding rectangle, each time kBatch are collected and once more at the end.
class RunBatcher {
public:
  static constexpr size_t kBatch = 2000;
  static constexpr size_t kGrowth = 100;
  using Sink = std::function<void(const std::vector<RunRect>& rects, const RunRect& bound)>;

  explicit RunBatcher(Sink sink);
  void Add(const RunRect& rect);
  // Hands on what is left, also when that is nothing.
  void Finish();
  size_t Capacity() const { return m_capacity; }

private:
  void Reset();

  Sink m_sink;
  std::vector<RunRect> m_rects;
  size_t m_capacity = 0;
  RunRect m_bound = {};
};

// Rows from the top: row y starts at firstRow + y * rowStep (a negative step for a DIB stored
// bottom-up). Adds the runs of opaque pixels of each row to out, left to right, top to bottom;
// does not call Finish.
void ScanOpaqueRuns(const uint32_t* firstRow, ptrdiff_t rowStep, int width, int height,
                    const TransparentRange& range, RunBatcher& out);
