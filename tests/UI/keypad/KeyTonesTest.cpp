/*
 * Checks which tone and DTMF status a character has, and what a key typed in the number field
 * leads to in and outside a call.
 */
#include <gtest/gtest.h>

#include "KeyTones.h"

TEST(KeyTones, ToneAndDtmfOfEachCharacter) {
  constexpr int kZeroTone = 288;  // the dialer's
  struct Case {
    // Wide enough to pass 0x0135 whole; cut to a byte it would be '5' and give 293.
    unsigned c;
    int tone;
    bool dtmf;
  };
  const Case cases[] = {
      {'0', 288, true}, {'5', 293, true}, {'9', 297, true}, {'#', 298, true}, {'*', 299, true},
      {'A', 288, true}, {'D', 288, true}, {'+', 288, false}, {'E', 288, false},
      {'a', 288, false}, {'\b', 288, false}, {'\t', 288, false}, {0x00E9, 288, false},
      {0x0135, 288, false},  // a wide character whose low byte is '5'
  };
  for (const Case& c : cases) {
    // A digit adds its value to the zero tone, 288 + 5 = 293; letters and other characters fall
    // back to 288.
    EXPECT_EQ(KeyToneResource(c.c, kZeroTone), c.tone) << c.c;
    EXPECT_EQ(IsDtmfDigit(c.c), c.dtmf) << c.c;
  }
}

TEST(KeyTones, TypedKeyInTheNumberField) {
  struct Case {
    const char* what;
    unsigned c;
    bool inCall;
    // DTMF needs both a call and a DTMF character.
    bool swallowed, dtmf;
  };
  const Case cases[] = {
      {"digit outside a call", '5', false, false, false},
      {"digit in a call", '5', true, false, true},
      {"star in a call", '*', true, false, true},
      {"letter in a call", 'x', true, false, false},
      {"backspace in a call", '\b', true, false, false},
      {"tab in a call", '\t', true, false, false},
      {"carriage return", '\r', true, true, false},
  };
  for (const Case& c : cases) {
    const TypedKeyPlan plan = PlanTypedKey(c.c, c.inCall);
    EXPECT_EQ(plan.swallowed, c.swallowed) << c.what;
    EXPECT_EQ(plan.dtmf, c.dtmf) << c.what;
  }
}
