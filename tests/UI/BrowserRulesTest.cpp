/*
 * Tables of inputs and expected results for a page's progress text and for where a link may lead.
 * A web URL on the home host stays, one on another host opens outside or, in a frame, is
 * cancelled. Several rows dress a foreign host up as the home one, so the verdict has to rest on
 * the parsed host and not on a text match.
 */
#include "BrowserRules.h"

#include <gtest/gtest.h>

namespace {

// Percentages round down, so 1 of 3 gives 33%. A maximum of zero or less, or progress past it such
// as 202 of 200, gives no text.
TEST(ProgressTextTest, PercentWhileLoadingEmptyOtherwise) {
  struct Case {
    int32_t progress, maximum;
    const char* text;
  } cases[] = {
      {50, 200, "25%"},     {-1, 1000, "0%"},      {10, 0, ""},        {300, 200, ""},
      {200, 200, "100%"},   {202, 200, ""},        {1, 3, "33%"},      {5, -1, ""},
      // Large counts of bytes do not overflow into a small or negative percentage.
      {2000000000, 2000000000, "100%"},            {2000000000, 1000000000, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgressText(c.progress, c.maximum), c.text) << c.progress << "/" << c.maximum;
}

TEST(NavigationTest, StaysOnTheCallLogHostOnly) {
  const std::string home = "http://calls.example.com:7878/user_calllog.php?accnumber=1001";
  using V = NavigationVerdict;
  // Scheme, port, letter case and a user name before the @ do not count in the comparison. A
  // backslash ends the host as a slash does, which makes evil.net the host of the row that has
  // both.
  struct Case {
    const char* url;
    bool topLevel;
    V verdict;
  } cases[] = {
      {"http://calls.example.com:7878/user_calllog.php?accnumber=1001", true, V::kStay},
      {"http://CALLS.example.com/other.php", true, V::kStay},
      {"https://calls.example.com/secure", true, V::kStay},
      {"http://user@calls.example.com/x", true, V::kStay},
      {"about:blank", true, V::kStay},
      {"javascript:void(0)", true, V::kStay},
      {"http://www.example.org/", true, V::kOpenOutside},
      {"https://calls.example.com.evil.net/", true, V::kOpenOutside},
      {"http://calls.example.com@evil.net/", true, V::kOpenOutside},
      {"http://evil.net\\@calls.example.com/", true, V::kOpenOutside},
      {"http://evil.net?calls.example.com", true, V::kOpenOutside},
      {"http://evil.net/", false, V::kCancel},       // a frame of the page
      {"http://calls.example.com/frame", false, V::kStay},
      {"file:///C:/Windows/system32/calc.exe", true, V::kCancel},
      {"mailto:someone@example.org", true, V::kCancel},
      {"\\\\server\\share\\x.exe", true, V::kCancel},
      {"", true, V::kCancel},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JudgeNavigation(c.url, home, c.topLevel), c.verdict) << c.url;
}

TEST(NavigationTest, WithoutAnAddressOfItsOwnOnlyTheBrowsersPagesStay) {
  EXPECT_EQ(JudgeNavigation("about:blank", "", true), NavigationVerdict::kStay);
  EXPECT_EQ(JudgeNavigation("http://calls.example.com/", "", true),
            NavigationVerdict::kOpenOutside);
  // Both hosts are empty here, and two empty hosts must not pass for a match.
  EXPECT_EQ(JudgeNavigation("http:///nohost", "http:///other", true),
            NavigationVerdict::kOpenOutside);
}

TEST(NavigationTest, HostOfBracketedAddress) {
  // Colons inside the brackets belong to the address; only the one after them starts the port.
  EXPECT_EQ(WebHostOf("http://[::1]:7878/x"), "[::1]");
  EXPECT_EQ(WebHostOf("HTTP://Host.Example:80"), "host.example");
  EXPECT_EQ(WebHostOf("ftp://host/"), "");
}

}  // namespace
