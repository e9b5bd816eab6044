/*
 * Checks the button's decisions as plain functions, without a window. SkinButtonInitStyle rewrites
 * a template style and reports whether the button has a check mode; ClickFlipsCheck then works
 * from both results. ChooseButtonFace picks the face and the text position from a state record.
 */
#include <gtest/gtest.h>

#include "SkinButtonRules.h"

using namespace skin_button;

TEST(SkinButtonRules, InitTurnsEveryButtonOwnerDrawn) {
  struct Case {
    uint32_t style;
    bool checkMode;
    bool flipsOnClick;
    uint32_t expected;
  };
  const uint32_t kTabStop = 0x00010000, kPushLike = 0x1000;
  // The button type gives way to kOwnerDraw while other bits, such as kTabStop and kPushLike,
  // stay. Since the type is lost, an automatic check box is marked with kOwnerSetsCheck: it keeps
  // its check mode, but a click does not flip it.
  const Case cases[] = {
      {0 | kTabStop, false, false, kOwnerDraw | kTabStop},  // push button
      {1, false, false, kOwnerDraw},                        // default push button
      {kCheckBox, true, true, kOwnerDraw},                  // flips on every click
      {kAutoCheckBox | kPushLike, true, false, kOwnerDraw | kPushLike | kOwnerSetsCheck},
      {4, false, false, kOwnerDraw},                        // radio button: no check mode
  };
  for (const Case& c : cases) {
    const ButtonInit init = SkinButtonInitStyle(c.style);
    EXPECT_EQ(init.checkMode, c.checkMode) << std::hex << c.style;
    EXPECT_EQ(init.style, c.expected) << std::hex << c.style;
    EXPECT_EQ(ClickFlipsCheck(init.checkMode, init.style), c.flipsOnClick) << std::hex << c.style;
  }
}

TEST(SkinButtonRules, FaceChoice) {
  struct Case {
    const char* what;
    ButtonDrawState state;
    ButtonFace face;
    bool textPressed;
  };
  // The cases fix an order. A ring frame on the call button beats its state: 1 gives Pressed, 2
  // gives Focus, and the text is not moved. Next, checked beats disabled, and both pressed and
  // disabled beat focus. Focus without an image falls back to Normal. Frame -1 means no ring.
  const Case cases[] = {
      {"idle", {-1, false, 0, false, false, true}, ButtonFace::Normal, false},
      {"pressed", {-1, false, kSelected | kFocus, false, false, true}, ButtonFace::Pressed, true},
      {"checked", {-1, false, 0, true, true, true}, ButtonFace::Pressed, true},
      {"checked but disabled", {-1, false, kDisabled, true, true, true}, ButtonFace::Pressed,
       true},
      {"unchecked check button", {-1, false, 0, true, false, true}, ButtonFace::Normal, false},
      {"disabled", {-1, false, kDisabled | kFocus, false, false, true}, ButtonFace::Disabled,
       false},
      {"focused", {-1, false, kFocus, false, false, true}, ButtonFace::Focus, false},
      {"focused without a focus image", {-1, false, kFocus, false, false, false},
       ButtonFace::Normal, false},
      {"ring frame 1 on the call button, disabled", {1, true, kDisabled, false, false, true},
       ButtonFace::Pressed, false},
      {"ring frame 2 on the call button, pressed", {2, true, kSelected, false, false, true},
       ButtonFace::Focus, false},
      {"ring frame on another button", {1, false, 0, false, false, true}, ButtonFace::Normal,
       false},
      {"ring over: the call button's own state again", {-1, true, kDisabled, false, false, true},
       ButtonFace::Disabled, false},
  };
  for (const Case& c : cases) {
    const FaceChoice choice = ChooseButtonFace(c.state);
    EXPECT_EQ(choice.face, c.face) << c.what;
    EXPECT_EQ(choice.textPressed, c.textPressed) << c.what;
  }
}
