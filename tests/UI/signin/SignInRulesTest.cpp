/*
 * Checks the sign-in rules as plain function calls, with no window involved. The path follows a
 * sign-in: blanks are taken out of the typed fields, account and PIN are judged, a timer tick
 * decides what the countdown does, and two flags are chosen for storage. Account and PIN go
 * through WithoutBlanks before SignInInputProblem, so the judged text is the stripped one.
 */
#include <gtest/gtest.h>

#include <string>

#include "SignInRules.h"

namespace {

TEST(SignInFields, BlanksAreRemovedAnywhere) {
  EXPECT_EQ(WithoutBlanks("1 2 3"), "123");
  EXPECT_EQ(WithoutBlanks("  1001 "), "1001");
  // Text of blanks alone becomes empty, which lets the input check treat it as a missing field.
  EXPECT_EQ(WithoutBlanks("   "), "");
}

struct InputCase {
  const char* account;
  const char* pin;
  const char* problem;  // none: may be sent
};

class SignInInput : public testing::TestWithParam<InputCase> {};

TEST_P(SignInInput, Judged) {
  const InputCase& c = GetParam();
  const char* problem = SignInInputProblem(WithoutBlanks(c.account), WithoutBlanks(c.pin));
  // EXPECT_STREQ compares characters, not addresses; a null problem means the input is accepted.
  if (c.problem)
    EXPECT_STREQ(problem, c.problem);
  else
    EXPECT_EQ(problem, nullptr);
}

// The account is judged before the PIN: with both empty the account text comes back, and "10/01"
// with "12/34" reports the account's characters. "1 0/0 1" is refused as "10/01", after its blanks
// are gone.
INSTANTIATE_TEST_SUITE_P(
    Fields, SignInInput,
    testing::Values(InputCase{"1 2 3", "4321", nullptr},
                    InputCase{"", "4321", kNoAccountText},
                    InputCase{"   ", "4321", kNoAccountText},
                    InputCase{"", "", kNoAccountText},
                    InputCase{"1001", "   ", kNoPinText},
                    InputCase{"1001", "12:34", kPinCharactersText},
                    InputCase{"1001", "12@34", kPinCharactersText},
                    InputCase{"1001", "12/34", kPinCharactersText},
                    InputCase{"1001", "a-b_c.d#*", nullptr},
                    InputCase{"10/01", "4321", kAccountCharactersText},
                    InputCase{"10@01", "4321", kAccountCharactersText},
                    InputCase{"10:01", "4321", kAccountCharactersText},
                    InputCase{"1 0/0 1", "4321", kAccountCharactersText},
                    InputCase{"10/01", "12/34", kAccountCharactersText}));

// Pressing and stopping are separate results: count 3 with both flags gives both, count 5 stops
// without a press. A shown caption holds 3 minus the count, so count 1 reads 2.
struct TickCase {
  int countdown;
  bool remember, autoSignin;
  bool press, stop;
  const char* caption;
};

class Countdown : public testing::TestWithParam<TickCase> {};

TEST_P(Countdown, Tick) {
  const TickCase& c = GetParam();
  CountdownTick t = CountdownAt(c.countdown, c.remember, c.autoSignin);
  EXPECT_EQ(t.pressLogin, c.press);
  EXPECT_EQ(t.stopTimer, c.stop);
  EXPECT_EQ(t.caption, c.caption);
}

// With both flags: 2, 1, then Login is pressed. A manual Login sets the count to 4, so the
// next tick stops the timer.
INSTANTIATE_TEST_SUITE_P(
    Ticks, Countdown,
    testing::Values(TickCase{1, true, true, false, false, "Connecting in 2 sec(s)"},
                    TickCase{2, true, true, false, false, "Connecting in 1 sec(s)"},
                    TickCase{3, true, true, true, true, ""},
                    TickCase{5, true, true, false, true, ""},
                    TickCase{3, true, false, false, false, "Connecting in 0 sec(s)"},
                    TickCase{4, false, true, false, true, ""}));

TEST(SignInFlags, AutomaticSignInNeedsTheRememberedPin) {
  struct {
    bool remember, autoSignin;
    int storedRemember, storedAuto;
  } cases[] = {{true, true, 1, 1}, {true, false, 1, 0}, {false, true, 0, 0}, {false, false, 0, 0}};
  for (const auto& c : cases) {
    // A request for automatic sign-in without the remembered PIN is stored as 0 and 0.
    SignInFlags f = FlagsToStore(c.remember, c.autoSignin);
    EXPECT_EQ(f.rememberPin, c.storedRemember);
    EXPECT_EQ(f.autoSignin, c.storedAuto);
  }
}

}  // namespace
