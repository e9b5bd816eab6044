#pragma once
#include <optional>

// The numbers of a horizontal level slider: a track W pixels wide, a thumb Tw wide, values
// from 0 to the maximum M. The thumb's left edge stays between the left stop (2) and
// W - Tw - 1; the value runs over the whole width less half a thumb.
struct SliderGeometry {
  int width = 0;
  int thumbWidth = 0;
  int maximum = 0;
};

constexpr int kSliderLeftStop = 2;
constexpr int kSliderRightMargin = 1;

struct ThumbMove {
  int thumb;  // x of the thumb's left edge
  int value;
};

// trunc((W - Tw/2) * v / M), and back; 0 when the range or the track is empty.
int PosFromValue(const SliderGeometry& g, int value);
int ValueFromPos(const SliderGeometry& g, int pos);

// Where the thumb goes for the point x. Without a value (the pointer chose x) the ends
// snap: x <= Tw gives 0, within Tw of the right edge gives M, elsewhere the value read from
// the thumb. With a value (a level set by the program) only the thumb is clamped: the
// value is kept exactly, so a saved level survives a start-up and a save.
ThumbMove MoveThumb(const SliderGeometry& g, int x, std::optional<int> value);

// Which pointer positions move the thumb: a click anywhere on the track, a drag only up
// to W - Tw (so dragging reaches M only there, a click near the end anywhere past it).
bool ClickMovesThumb(const SliderGeometry& g, int x);
bool DragMovesThumb(const SliderGeometry& g, int x);
