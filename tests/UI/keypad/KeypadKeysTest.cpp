/*
 * Checks whether a keypad key is added to the number field and sent as DTMF, given the field's
 * state, its text length and whether a call is on.
 */
#include <gtest/gtest.h>

#include "KeypadKeys.h"

namespace {

struct KeyCase {
  bool enabled;
  int length;
  bool inCall;
  bool append;
  bool dtmf;
};

class KeypadKey : public testing::TestWithParam<KeyCase> {};

TEST_P(KeypadKey, TakesWhatTheFieldCanHold) {
  const KeyCase& c = GetParam();
  // With a limit of 34, a length of 33 still takes one character.
  KeypadKeyPlan plan = PlanKeypadKey(c.enabled, c.length, 34, c.inCall);
  EXPECT_EQ(plan.append, c.append);
  // A key the field refuses is not sent either, even in a call.
  EXPECT_EQ(plan.sendDtmf, c.dtmf);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, KeypadKey,
    testing::Values(KeyCase{true, 0, false, true, false},
                    KeyCase{true, 0, true, true, true},
                    // The last character the limit allows, then none.
                    KeyCase{true, 33, false, true, false},
                    KeyCase{true, 34, false, false, false},
                    KeyCase{true, 34, true, false, false},
                    KeyCase{true, 35, false, false, false},
                    // A disabled field takes nothing, in a call neither.
                    KeyCase{false, 0, false, false, false},
                    KeyCase{false, 3, true, false, false}));

}  // namespace
