/*
 * Checks the text rules behind dialling and file naming: building the engine's dial string, taking
 * the bare number back out of such a string for the recent list, and deriving the folder and log
 * name from the program's path. Each rule is a function from strings to strings, so tables of
 * cases cover the latter two.
 */
#include <gtest/gtest.h>

#include <string>

#include "DialString.h"
#include "PathRules.h"

TEST(DialString, BuildsTheEngineFormAndRefusesOverlongTargets) {
  std::string out = "untouched";
  ASSERT_TRUE(MakeDialString("1234", "99", "10.0.0.1:4569", "555", out));
  EXPECT_EQ(out, "1234:99@10.0.0.1:4569/555");

  // The other parts take 6 characters, so the server gets 121 and the whole is exactly 127. One
  // more "s" makes 128, which is refused with out unchanged.
  std::string server(127 - std::string("1:2@/3").size(), 's');
  EXPECT_TRUE(MakeDialString("1", "2", server, "3", out));
  EXPECT_EQ(out.size(), 127u);
  out = "untouched";
  EXPECT_FALSE(MakeDialString("1", "2", server + "s", "3", out));
  EXPECT_EQ(out, "untouched");
}

struct RecentNumberCase {
  const char* account;
  const char* pin;
  const char* server;
  const char* entry;
  const char* number;
};

class RecentNumber : public testing::TestWithParam<RecentNumberCase> {};

// The search for the PIN needs a non-empty PIN in each case, since an empty text is found in any
// string.
TEST_P(RecentNumber, StoresTheNumberAndNeverThePin) {
  const RecentNumberCase& c = GetParam();
  std::string number = RecentNumberOf(c.entry, c.account, c.pin, c.server);
  EXPECT_EQ(number, c.number);
  EXPECT_EQ(number.find(c.pin), std::string::npos);
}

// Cutting at the last "/" would turn "12/34" into "34", so the known account, PIN and server must
// be matched first. An entry with no "/" after the server gives an empty number.
INSTANTIATE_TEST_SUITE_P(
    Entries, RecentNumber,
    testing::Values(
        RecentNumberCase{"1234", "9876", "srv", "1234:9876@srv/5551234", "5551234"},
        // A number holding "/" keeps everything after the server's "/".
        RecentNumberCase{"1234", "9876", "srv", "1234:9876@srv/12/34", "12/34"},
        // PINs holding "/" or "@" must not leak into the stored number.
        RecentNumberCase{"1234", "ab/cd", "srv", "1234:ab/cd@srv/555", "555"},
        RecentNumberCase{"1234", "x@y/z", "h:1", "1234:x@y/z@h:1/777", "777"},
        // An entry from other credentials falls back to its last "/".
        RecentNumberCase{"1234", "p/q", "srv", "1:p/q@other/888", "888"},
        RecentNumberCase{"1234", "9876", "srv", "1234:9876@srv", ""}));

struct PathCase {
  const char* path;
  const char* directory;
  const char* logFile;
};

class PathRule : public testing::TestWithParam<PathCase> {};

TEST_P(PathRule, DirectoryAndLogName) {
  EXPECT_EQ(DirectoryOfPath(GetParam().path), GetParam().directory);
  EXPECT_EQ(LogFileNameOf(GetParam().path), GetParam().logFile);
}

// Just the last extension of the file name is dropped: the dot in "a.b" stays, and "dialer.x.exe"
// becomes "dialer.x_log.txt".
INSTANTIATE_TEST_SUITE_P(
    Paths, PathRule,
    testing::Values(PathCase{"C:\\Phone\\dialer.exe", "C:\\Phone", "C:\\Phone\\dialer_log.txt"},
                    PathCase{"D:\\dialer.exe", "D:", "D:\\dialer_log.txt"},
                    PathCase{"C:\\a.b\\dialer.x.exe", "C:\\a.b", "C:\\a.b\\dialer.x_log.txt"},
                    PathCase{"dialer", "", "dialer_log.txt"}));
