/*
 * Converts between a slider's values and thumb positions and decides which pointer positions
 * count. Both conversions scale by the same span and truncate, so a round trip can lose a step.
 */
#include "SliderGeometry.h"

namespace {
int Span(const SliderGeometry& g) { return g.width - g.thumbWidth / 2; }

// Levels come from the registry and may be anything; the conversion must stay defined.
int Truncate(double d) {
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(d);
}
}  // namespace

int PosFromValue(const SliderGeometry& g, int value) {
  if (g.maximum <= 0 || Span(g) <= 0) return 0;
  // Multiplied as double, so a large value cannot overflow an int. With W 100, Tw 10 and M 100 the
  // span is 95, and value 50 gives 47.
  return Truncate(static_cast<double>(Span(g)) * value / g.maximum);
}

int ValueFromPos(const SliderGeometry& g, int pos) {
  if (g.maximum <= 0 || Span(g) <= 0) return 0;
  return Truncate(static_cast<double>(pos) * g.maximum / Span(g));
}

ThumbMove MoveThumb(const SliderGeometry& g, int x, std::optional<int> value) {
  ThumbMove move;
  // With the same numbers, x 50 puts the thumb at 45 and reads 47, while x 90 snaps to thumb 89
  // and value 100.
  if (x <= g.thumbWidth) {
    move = {kSliderLeftStop, 0};
  } else if (g.width - x <= g.thumbWidth) {
    move = {g.width - g.thumbWidth - kSliderRightMargin, g.maximum};
  } else {
    move.thumb = x - g.thumbWidth / 2;
    move.value = ValueFromPos(g, move.thumb);
  }
  if (value) move.value = *value;
  return move;
}

bool ClickMovesThumb(const SliderGeometry& g, int x) {
  return x >= kSliderLeftStop && x <= g.width - 1;
}

bool DragMovesThumb(const SliderGeometry& g, int x) {
  return ClickMovesThumb(g, x) && x <= g.width - g.thumbWidth;
}
