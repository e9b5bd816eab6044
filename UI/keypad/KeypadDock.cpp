/*
 * Works out which side of the main window the keypad goes on, and its position there.
 */
#include "KeypadDock.h"

namespace {
constexpr int kOverlap = 4;
}

KeypadPlace PlaceKeypadOnShow(const DockRect& main, int keypadWidth, int screenWidth) {
  KeypadPlace place;
  // With main from 600 to 900 on a 1024 screen, 900 + 300 is too wide: a keypad of 200 goes left,
  // at 404.
  place.dockedLeft = screenWidth < main.right + main.Width();
  place.x = place.dockedLeft ? main.left - keypadWidth + kOverlap : main.right - kOverlap;
  place.y = main.top + main.Height() / 3;
  return place;
}

KeypadPlace PlaceKeypadOnMove(const DockRect& main, int x, int y, int cx, int cy,
                              int keypadWidth, int screenWidth) {
  KeypadPlace place;
  place.dockedLeft = screenWidth < main.right + cx;
  place.x = place.dockedLeft ? main.left - keypadWidth + kOverlap : x + cx - kOverlap;
  place.y = y + cy / 3;
  return place;
}
