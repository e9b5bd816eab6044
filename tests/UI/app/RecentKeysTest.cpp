#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecentKeys.h"

namespace {
// With this server a dial string holds numbers of at most 14 characters.
const std::string kServer(100, 's');
const std::string kLong(20, '7');
// A file that holds ten numbers.
const std::vector<std::string> kTen = {"10", "11", "12", "13", "14",
                                       "15", "16", "17", "18", "19"};

struct KeysCase {
  const char* name;
  std::vector<std::string> stored;
  std::vector<std::string> numbers;
  std::vector<std::string> written;  // per key; "-" for a key left as it is
};

class RecentKeys : public testing::TestWithParam<KeysCase> {};

TEST_P(RecentKeys, OnlyTheKeysTheListFillsAreWritten) {
  const KeysCase& c = GetParam();
  std::vector<std::string> written(c.stored.size(), "-");
  for (const RecentKeyWrite& w : RecentKeyWrites(c.stored, c.numbers, "10012345", "42", kServer))
    written.at(static_cast<size_t>(w.key)) = w.number;
  EXPECT_EQ(written, c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RecentKeys,
    testing::Values(
        KeysCase{"NothingSkipped", {"1", "", "3", "4"}, {"1", "3", "5"}, {"1", "3", "5", "-"}},
        KeysCase{"SkippedBetween", {"1", kLong, "3", ""}, {"1", "3", "5"}, {"1", "-", "3", "5"}},
        KeysCase{"SkippedAtTheEnd", {"1", "2", "", kLong}, {"1"}, {"1", "-", "-", "-"}},
        // Fewer free keys than numbers: the oldest go, as an eleventh call pushes out the first.
        KeysCase{"TooFewFreeKeys", {kLong, "2", "3", kLong}, {"2", "3", "4"}, {"-", "3", "4", "-"}},
        KeysCase{"EverythingSkipped", {kLong, kLong}, {"5"}, {"-", "-"}},
        // A short list leaves the numbers past it for the next sign-in; an empty one, the file.
        KeysCase{"ShortList", kTen, {"20", "21", "22"},
                 {"20", "21", "22", "-", "-", "-", "-", "-", "-", "-"}},
        KeysCase{"EmptyList", kTen, {}, std::vector<std::string>(10, "-")}),
    [](const testing::TestParamInfo<KeysCase>& info) { return info.param.name; });

TEST(RecentEntry, IsTheDialStringOfANumberThatFits) {
  std::string entry = "untouched";
  EXPECT_TRUE(RecentEntryOf("555", "1001", "42", "host", entry));
  EXPECT_EQ(entry, "1001:42@host/555");
  entry = "untouched";
  EXPECT_FALSE(RecentEntryOf("", "1001", "42", "host", entry));
  EXPECT_FALSE(RecentEntryOf(kLong, "10012345", "42", kServer, entry));
  EXPECT_EQ(entry, "untouched");
}
}  // namespace
