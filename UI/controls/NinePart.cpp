/*
 * Splits a face and its source bitmap into nine matching rectangles by plain arithmetic.
 */
#include "NinePart.h"

std::array<NinePartCopy, 9> NinePartLayout(int W, int H, int w, int h) {
  // A 40 x 20 source on a 100 x 30 face has margins 10 and 5; its 20 x 10 centre stretches to 80 x
  // 20.
  const int L = w / 4, R = w / 4, T = h / 4, B = h / 4;
  const int midW = W - L - R, midH = H - T - B;
  const int srcMidW = w - L - R, srcMidH = h - T - B;
  return {{
      {{0, 0, L, T}, {0, 0, L, T}, false},
      {{0, H - B, L, B}, {0, h - B, L, B}, false},
      {{W - R, 0, R, T}, {w - R, 0, R, T}, false},
      {{W - R, H - B, R, B}, {w - R, h - B, R, B}, false},
      {{L, T, midW, midH}, {L, T, srcMidW, srcMidH}, true},
      {{L, 0, midW, T}, {L, 0, srcMidW, T}, true},
      {{0, T, L, midH}, {0, T, L, srcMidH}, true},
      {{L, H - B, midW, B}, {L, h - B, srcMidW, B}, true},
      {{W - R, T, R, midH}, {w - R, T, R, srcMidH}, true},
  }};
}
