/*
 * Finds the runs of opaque pixels in an image and groups them as rectangles. ScanOpaqueRuns tests
 * pixels against the range and adds each run to a RunBatcher, which calls its sink when a batch is
 * full; the caller must call Finish for the rest.
 */
#include "RegionRuns.h"

#include <algorithm>
#include <utility>

namespace {
// Starting values for min and max: the first rectangle, having no negative coordinates, replaces
// all four.
constexpr RunRect kEmptyBound = {0x7FFFFFFF, 0x7FFFFFFF, 0, 0};
}

TransparentRange MakeTransparentRange(uint32_t key, uint32_t tolerance) {
  TransparentRange range = {};
  for (int k = 0; k < 3; ++k) {
    unsigned low = (key >> (8 * k)) & 0xFF;
    unsigned high = low + ((tolerance >> (8 * k)) & 0xFF);
    range.low[k] = static_cast<uint8_t>(low);
    // A key byte of 240 with tolerance 32 gives 272; uncapped, the cast would wrap it to 16.
    range.high[k] = static_cast<uint8_t>(std::min(high, 255u));
  }
  return range;
}

bool IsTransparentPixel(uint32_t pixel, const TransparentRange& range) {
  // The range is red, green, blue from the low byte; the DIB pixel holds blue in its low byte.
  const unsigned channel[3] = {(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF};
  for (int k = 0; k < 3; ++k) {
    if (channel[k] < range.low[k] || channel[k] > range.high[k])
      return false;
  }
  return true;
}

RunBatcher::RunBatcher(Sink sink) : m_sink(std::move(sink)) {
  m_capacity = kGrowth;
  m_rects.reserve(m_capacity);
  m_bound = kEmptyBound;
}

void RunBatcher::Add(const RunRect& rect) {
  if (m_rects.size() == m_capacity) {
    m_capacity += kGrowth;
    m_rects.reserve(m_capacity);
  }
  m_rects.push_back(rect);
  m_bound.left = std::min(m_bound.left, rect.left);
  m_bound.top = std::min(m_bound.top, rect.top);
  m_bound.right = std::max(m_bound.right, rect.right);
  m_bound.bottom = std::max(m_bound.bottom, rect.bottom);
  if (m_rects.size() == kBatch) {
    m_sink(m_rects, m_bound);
    Reset();
  }
}

void RunBatcher::Finish() {
  m_sink(m_rects, m_bound);
  Reset();
}

void RunBatcher::Reset() {
  m_rects.clear();
  m_bound = kEmptyBound;
}

void ScanOpaqueRuns(const uint32_t* firstRow, ptrdiff_t rowStep, int width, int height,
                    const TransparentRange& range, RunBatcher& out) {
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = firstRow + y * rowStep;
    for (int x = 0; x < width; ++x) {
      int x0 = x;
      while (x < width && !IsTransparentPixel(row[x], range))
        ++x;
      // In a row that is clear, opaque, opaque, clear, x0 is 1 and x stops at 3, so the right edge
      // is exclusive.
      if (x > x0)
        out.Add(RunRect{x0, y, x, y + 1});
    }
  }
}
