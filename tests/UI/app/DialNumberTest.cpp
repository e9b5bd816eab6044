#include <gtest/gtest.h>

#include <string>

#include "DialNumber.h"
#include "DialString.h"

struct NumberCase {
  const char* typed;
  const char* shown;   // the field after Dial read it
  const char* dialled;
};

class NumberCleaning : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberCleaning, FieldTextAndDigits) {
  const NumberCase& c = GetParam();
  std::string shown = StripDialPrefix(c.typed);
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(ToDialDigits(shown), c.dialled);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NumberCleaning,
    testing::Values(NumberCase{"011 (44) 5-6", " (44) 5-6", "4456"},
                    NumberCase{"0044", "44", "44"},
                    // "+" counts as 0 only after the prefix test.
                    NumberCase{"+44", "+44", "044"},
                    NumberCase{" 011 44", " 011 44", "01144"},
                    // "011" wins over "00"; only one prefix goes.
                    NumberCase{"0110044", "0044", "0044"},
                    NumberCase{"00011", "011", "011"},
                    NumberCase{"1-ADG", "1-ADG", "1234"},
                    NumberCase{"1-adg", "1-adg", "1234"},
                    NumberCase{"PQRS tuv WXYZ", "PQRS tuv WXYZ", "77778889999"},
                    NumberCase{"*21#", "*21#", "*21#"},
                    NumberCase{"~0~0~1~2", "0012", "0012"},
                    NumberCase{"00~44", "44", "44"},
                    NumberCase{"12.34/56\xE9", "12.34/56\xE9", "123456"},
                    NumberCase{" - - ", " - - ", ""}));

TEST(DialNumber, NumberOfTheFieldsLengthFitsTheDialStringOfAnOrdinaryServer) {
  // The longest number the field takes, as the recent list stores and reads it back.
  std::string number(kMaxNumberChars, '7');
  std::string dial;
  ASSERT_TRUE(MakeDialString("12345678901234", "12345678901234", "voice.example.com:4569",
                             ToDialDigits(number), dial));
  EXPECT_EQ(dial.substr(dial.find('/') + 1), number);
}

TEST(DialNumber, LongServerNameMakesTheDialStringTooLongRatherThanCut) {
  std::string server(100, 's');
  std::string dial = "untouched";
  // 14 + 1 + 14 + 1 + 100 + 1 = 131 characters before any digit.
  EXPECT_FALSE(MakeDialString("12345678901234", "12345678901234", server, "5", dial));
  EXPECT_EQ(dial, "untouched");
  // Just at the bound it is built whole.
  std::string fits(127 - std::string("1:2@/345").size(), 's');
  ASSERT_TRUE(MakeDialString("1", "2", fits, "345", dial));
  EXPECT_EQ(dial.size(), kMaxDialStringChars);
  EXPECT_EQ(dial.substr(dial.size() - 4), "/345");
}
