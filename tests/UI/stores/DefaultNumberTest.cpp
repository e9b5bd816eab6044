/*
 * Checks that ContactStore hands back the phone number its deftel text selects, and an empty
 * string when the text or the index selects nothing.
 */
#include <gtest/gtest.h>

#include "ContactStore.h"

namespace {

struct DefaultNumberCase {
  const char* deftel;
  const char* number;
};

class DefaultNumber : public testing::TestWithParam<DefaultNumberCase> {};

TEST_P(DefaultNumber, IsTheNumberDeftelSelectsExactly) {
  ContactStore store;
  store.Add("Ann", "1002", "Friends", "111", "222", "333", GetParam().deftel, "7");
  EXPECT_EQ(store.DefaultNumberOf(0), GetParam().number);
}

// " 1", "1 " and "01" would pass as 1 in a lenient number parse; here they select nothing.
INSTANTIATE_TEST_SUITE_P(
    Selectors, DefaultNumber,
    testing::Values(DefaultNumberCase{"1", "111"}, DefaultNumberCase{"2", "222"},
                    DefaultNumberCase{"3", "333"}, DefaultNumberCase{"0", ""},
                    DefaultNumberCase{"4", ""}, DefaultNumberCase{"", ""},
                    DefaultNumberCase{" 1", ""}, DefaultNumberCase{"1 ", ""},
                    DefaultNumberCase{"01", ""}));

TEST(DefaultNumber, OfNoRecordIsEmpty) {
  ContactStore store;
  store.Add("Ann", "1002", "Friends", "111", "", "", "1", "7");
  // One record is stored, so index 1 is the first past the end.
  EXPECT_EQ(store.DefaultNumberOf(1), "");
  EXPECT_EQ(store.DefaultNumberOf(-1), "");
}

}  // namespace
