/*
 * Checks the slider arithmetic without a window. PosFromValue and ValueFromPos convert between a
 * level and a position on the track; MoveThumb takes a position, with or without a given level,
 * and returns where the thumb is drawn and which value results. ClickMovesThumb and DragMovesThumb
 * decide which positions count.
 */
#include <gtest/gtest.h>

#include "SliderGeometry.h"

namespace {
// The main window's sliders: track bitmap 63 wide, thumb 6 wide.
constexpr SliderGeometry kMic{63, 6, 255};
constexpr SliderGeometry kSpeaker{63, 6, 65530};
}  // namespace

TEST(SliderGeometry, MappingsTruncate) {
  EXPECT_EQ(PosFromValue(kMic, 169), 39);  // trunc(60 * 169 / 255)
  EXPECT_EQ(ValueFromPos(kMic, 36), 153);  // trunc(36 * 255 / 60)
  EXPECT_EQ(PosFromValue(kMic, 255), 60);
  // 60 * 7645 / 65530 is just under 7 and truncates to 6; one level more passes 7.
  EXPECT_EQ(PosFromValue(kSpeaker, 7645), 6);
  EXPECT_EQ(PosFromValue(kSpeaker, 7646), 7);
}

TEST(SliderGeometry, ThumbAndValue) {
  struct Case {
    const char* what;
    SliderGeometry g;
    int x;
    std::optional<int> given;
    int thumb, value;
  };
  // The thumb is centred on x, so its left edge is x - 3, held between 2 and 56. A given level is
  // returned unchanged even where the thumb snaps to an end. Without one, the value is read from
  // the thumb: x 40 gives 37, and 37 * 255 / 60 truncates to 157.
  const Case cases[] = {
      {"a set level keeps its value", kMic, 39, 169, 36, 169},
      {"level 0 sits on the left stop", kMic, 0, 0, 2, 0},
      {"the maximum sits at the right end", kMic, 60, 255, 56, 255},
      {"a low saved speaker level is not snapped to 0", kSpeaker, 6, 7645, 2, 7645},
      {"just above the left zone", kSpeaker, 7, 7646, 4, 7646},
      {"a high saved level is not snapped to the maximum", kSpeaker, 59, 65000, 56, 65000},
      {"pointer on the left stop", kMic, 2, std::nullopt, 2, 0},
      {"pointer at the thumb's width still snaps to 0", kMic, 6, std::nullopt, 2, 0},
      {"pointer just past it reads the thumb", kMic, 7, std::nullopt, 4, 17},
      {"pointer in the middle", kMic, 40, std::nullopt, 37, 157},
      {"pointer a thumb's width from the right end snaps to M", kMic, 57, std::nullopt, 56, 255},
      {"pointer on the last pixel", kMic, 62, std::nullopt, 56, 255},
  };
  for (const Case& c : cases) {
    const ThumbMove move = MoveThumb(c.g, c.x, c.given);
    EXPECT_EQ(move.thumb, c.thumb) << c.what;
    EXPECT_EQ(move.value, c.value) << c.what;
  }
}

TEST(SliderGeometry, ThumbStaysOnTheTrackForAnyLevel) {
  // Levels outside the range are included. For the last one, 60 * 2000000000 does not fit in 32
  // bits, yet the thumb must stay between 2 and 56.
  const int levels[] = {-100000, -1, 0, 1, 7645, 32765, 65529, 65530, 65531, 2000000000};
  for (int level : levels) {
    const ThumbMove move = MoveThumb(kSpeaker, PosFromValue(kSpeaker, level), level);
    EXPECT_GE(move.thumb, kSliderLeftStop) << level;
    EXPECT_LE(move.thumb, kSpeaker.width - kSpeaker.thumbWidth - kSliderRightMargin) << level;
    EXPECT_EQ(move.value, level);
  }
}

TEST(SliderGeometry, WhichPointerPositionsMoveTheThumb) {
  struct Case { int x; bool click, drag; };
  // A click counts from the left stop, 2, to the last pixel, 62. A drag ends at 57, the track's
  // width less the thumb's.
  const Case cases[] = {
      {1, false, false}, {2, true, true}, {30, true, true}, {57, true, true},
      {58, true, false}, {62, true, false}, {63, false, false}, {-3, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClickMovesThumb(kMic, c.x), c.click) << c.x;
    EXPECT_EQ(DragMovesThumb(kMic, c.x), c.drag) << c.x;
  }
}

TEST(SliderGeometry, EmptyRangeOrTrackMapsToZero) {
  // A maximum of 0 or a track without width would put 0 in the divisor, so these must return 0
  // without dividing.
  EXPECT_EQ(PosFromValue({63, 6, 0}, 100), 0);
  EXPECT_EQ(ValueFromPos({63, 6, 0}, 30), 0);
  EXPECT_EQ(ValueFromPos({0, 0, 255}, 30), 0);
}
