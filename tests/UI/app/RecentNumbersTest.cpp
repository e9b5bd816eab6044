#include "DialNumber.h"
#include "PhoneIniFile.h"
#include "RecentCallList.h"
#include "RecentNumbers.h"

namespace {
using RecentNumbers = PhoneIniFile;

const char kAccount[] = "10012345";
const char kServer[] = "127.0.0.1:4570";
}  // namespace

TEST_F(RecentNumbers, RecentNumbersRoundTripWithoutThePin) {
  const char pin[] = "9/8@7";
  RecentCallList list;
  LoadRecentNumbers(list, kAccount, pin, kServer);  // no file yet
  for (const char* number : {"5551234", "12/34", "0044207"})
    list.Add(std::string(kAccount) + ":" + pin + "@" + kServer + "/" + number);
  SaveRecentNumbers(list, kAccount, pin, kServer);

  EXPECT_EQ(Get("Call0"), "5551234");
  EXPECT_EQ(Get("Call1"), "12/34");
  EXPECT_EQ(Get("Call2"), "0044207");
  EXPECT_EQ(FileText().find("9/8"), std::string::npos);

  RecentCallList loaded;
  loaded.Add("left over");
  LoadRecentNumbers(loaded, kAccount, pin, kServer);
  ASSERT_EQ(loaded.Count(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(loaded.Get(i), list.Get(i));
}

TEST_F(RecentNumbers, TheLongestNumberTheFieldTakesComesBackWhole) {
  std::string number(kMaxNumberChars, '9');
  RecentCallList list;
  LoadRecentNumbers(list, kAccount, "1", kServer);
  list.Add(std::string(kAccount) + ":1@" + kServer + "/" + number);
  SaveRecentNumbers(list, kAccount, "1", kServer);
  RecentCallList loaded;
  LoadRecentNumbers(loaded, kAccount, "1", kServer);
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_EQ(loaded.Get(0), list.Get(0));
}

// Until the sign-in has read the list from the file in this run (or again after a log-out),
// the list knows nothing of the numbers kept there and is not written over them.
TEST_F(RecentNumbers, OnlyAListReadFromTheFileIsWrittenBack) {
  const std::string prefix = std::string(kAccount) + ":1@" + kServer + "/";
  Set("Call0", "555");
  RecentCallList list;
  list.Add(prefix + "900");
  SaveRecentNumbers(list, kAccount, "1", kServer);
  EXPECT_EQ(Get("Call0"), "555");

  LoadRecentNumbers(list, kAccount, "1", kServer);
  list.Add(prefix + "900");
  SaveRecentNumbers(list, kAccount, "1", kServer);
  EXPECT_EQ(Get("Call0"), "555");
  EXPECT_EQ(Get("Call1"), "900");

  list.Reset();
  list.Add(prefix + "901");
  SaveRecentNumbers(list, kAccount, "1", kServer);
  EXPECT_EQ(Get("Call0"), "555");
  EXPECT_EQ(Get("Call1"), "900");
}

TEST_F(RecentNumbers, GapsAreSkippedAndOverlongTargetsDropped) {
  Set("Call0", "555");
  Set("Call3", "777");
  RecentCallList loaded;
  LoadRecentNumbers(loaded, kAccount, "42", kServer);
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.Get(0), std::string(kAccount) + ":42@" + kServer + "/555");
  EXPECT_EQ(loaded.Get(1), std::string(kAccount) + ":42@" + kServer + "/777");

  // With a server address this long, no dial string fits the engine's 127 characters.
  LoadRecentNumbers(loaded, kAccount, "42", std::string(120, 's'));
  EXPECT_EQ(loaded.Count(), 0);
}

// A number the sign-in skipped (its dial string too long with this server) was never in the
// list: saving the list leaves its key as it was, and a later server that fits brings it back.
TEST_F(RecentNumbers, ANumberSkippedAtSignInKeepsItsKey) {
  const std::string server(100, 's');  // numbers of at most 14 characters fit
  const std::string skipped(20, '7');
  Set("Call0", "555");
  Set("Call1", skipped.c_str());
  Set("Call2", "666");
  RecentCallList list;
  LoadRecentNumbers(list, kAccount, "42", server);
  ASSERT_EQ(list.Count(), 2);
  list.Add(std::string(kAccount) + ":42@" + server + "/888");
  SaveRecentNumbers(list, kAccount, "42", server);

  EXPECT_EQ(Get("Call0"), "555");
  EXPECT_EQ(Get("Call1"), skipped);
  EXPECT_EQ(Get("Call2"), "666");
  EXPECT_EQ(Get("Call3"), "888");
  LoadRecentNumbers(list, kAccount, "42", kServer);
  EXPECT_EQ(list.Count(), 4);
}
