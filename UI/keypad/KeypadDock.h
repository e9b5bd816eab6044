#pragma once

// Where the keypad window stands beside the main window: overlapping it by 4 pixels, on
// its right side when the screen has room for another window of the main window's width
// there, else on its left; its top a third of the main window's height down.

struct DockRect {
  int left, top, right, bottom;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

struct KeypadPlace {
  bool dockedLeft;
  int x;
  int y;
};

// When the keypad is shown: main is the main window's rectangle.
KeypadPlace PlaceKeypadOnShow(const DockRect& main, int keypadWidth, int screenWidth);

// When the main window has moved or changed size: main is its window rectangle, and x, y,
// cx, cy its new position and size as the move reports them.
KeypadPlace PlaceKeypadOnMove(const DockRect& main, int x, int y, int cx, int cy,
                              int keypadWidth, int screenWidth);
