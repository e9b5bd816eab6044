/*
 * Checks the rules behind the Dial and Clear buttons as plain functions of the call's state,
 * without a window. Dial's four combinations are written out; Clear's eight run as one
 * parameterised test that compares each step and the status text.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "CallButtons.h"

TEST(CallButtons, DialAnswersOnlyARingingCallAndDialsOnlyWhenIdle) {
  EXPECT_EQ(DialButtonAction(false, false), DialAction::Dial);
  // The first flag is a call in progress, the second an incoming one. A call in progress wins:
  // with both set, Dial does nothing.
  EXPECT_EQ(DialButtonAction(false, true), DialAction::Answer);
  EXPECT_EQ(DialButtonAction(true, false), DialAction::Nothing);
  EXPECT_EQ(DialButtonAction(true, true), DialAction::Nothing);
}

// The status line's texts as the user reads them.
constexpr char kHangingUp[] = "Hanging up call...";
constexpr char kLost[] = "Call Disconnected - Internet connection lost.";

struct ClearCase {
  // The inputs, in the order ClearButtonSteps takes them; the remaining fields are the expected
  // result.
  bool inCall, incoming, online;
  bool clearOnly, reject, hangup, stopMedia;
  const char* status;
};

class ClearButton : public testing::TestWithParam<ClearCase> {};

TEST_P(ClearButton, Steps) {
  const ClearCase& c = GetParam();
  ClearSteps s = ClearButtonSteps(c.inCall, c.incoming, c.online);
  EXPECT_EQ(s.clearOnly, c.clearOnly);
  EXPECT_EQ(s.reject, c.reject);
  EXPECT_EQ(s.hangup, c.hangup);
  EXPECT_EQ(s.stopMedia, c.stopMedia);
  // A null status is an expected result too: the steps must then carry no text at all, not an
  // empty one.
  if (c.status)
    EXPECT_STREQ(s.status, c.status);
  else
    EXPECT_EQ(s.status, nullptr);
}

// Offline, the call still ends and a ringing call is still rejected.
INSTANTIATE_TEST_SUITE_P(
    States, ClearButton,
    testing::Values(
        ClearCase{false, false, true, true, false, false, false, nullptr},
        ClearCase{false, false, false, true, false, false, false, nullptr},
        ClearCase{false, true, true, false, true, false, false, nullptr},
        ClearCase{false, true, false, false, true, false, true, kLost},
        ClearCase{true, false, true, false, false, true, true, kHangingUp},
        ClearCase{true, false, false, false, false, true, true, kLost},
        ClearCase{true, true, true, false, false, true, true, kHangingUp},
        ClearCase{true, true, false, false, false, true, true, kLost}));
