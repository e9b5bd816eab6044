/*
 * Checks the side and position chosen for the keypad when it is shown and when the main window
 * moves. It overlaps the main window by 4 pixels: 325 - 4 = 321.
 */
#include <gtest/gtest.h>

#include "KeypadDock.h"

namespace {
constexpr int kKeypadWidth = 170;
constexpr int kScreenWidth = 1024;
}  // namespace

TEST(KeypadDock, ShownOnTheRightWhileAnotherMainWindowWouldFitThere) {
  DockRect main = {100, 50, 325, 494};  // 225 x 444
  KeypadPlace p = PlaceKeypadOnShow(main, kKeypadWidth, kScreenWidth);
  EXPECT_FALSE(p.dockedLeft);
  EXPECT_EQ(p.x, 321);
  EXPECT_EQ(p.y, 198);

  // Exactly room for one more width: still right.
  main = {574, 0, 799, 444};
  // The room is measured with the main window's width: 799 + 225 = 1024 just fits, 800 + 225 does
  // not.
  EXPECT_FALSE(PlaceKeypadOnShow(main, kKeypadWidth, kScreenWidth).dockedLeft);
  main = {575, 0, 800, 444};
  p = PlaceKeypadOnShow(main, kKeypadWidth, kScreenWidth);
  EXPECT_TRUE(p.dockedLeft);
  // On the left, 575 - 170 + 4.
  EXPECT_EQ(p.x, 409);
}

TEST(KeypadDock, MovingNearTheRightEdgeSwitchesSidesAndBack) {
  DockRect near = {700, 10, 925, 454};
  KeypadPlace p = PlaceKeypadOnMove(near, 700, 10, 225, 444, kKeypadWidth, kScreenWidth);
  EXPECT_TRUE(p.dockedLeft);
  EXPECT_EQ(p.x, 534);
  EXPECT_EQ(p.y, 158);

  DockRect back = {200, 30, 425, 474};
  p = PlaceKeypadOnMove(back, 200, 30, 225, 444, kKeypadWidth, kScreenWidth);
  EXPECT_FALSE(p.dockedLeft);
  EXPECT_EQ(p.x, 421);
  EXPECT_EQ(p.y, 178);
}
