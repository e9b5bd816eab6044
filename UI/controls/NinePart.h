#pragma once
#include <array>

// A button face is built from a small source bitmap: the four corners keep their size,
// the edges and the centre stretch to the button's client size.
struct PixelRect {
  int x, y, width, height;
};

struct NinePartCopy {
  PixelRect target;
  PixelRect source;
  bool stretched;
};

// The nine copies from a w x h source onto a W x H face, in the order they are drawn:
// corners (top-left, bottom-left, top-right, bottom-right), centre, then the edges (top,
// left, bottom, right). Margins are a quarter of the source on each side.
std::array<NinePartCopy, 9> NinePartLayout(int W, int H, int w, int h);
