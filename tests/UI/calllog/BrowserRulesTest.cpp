#include "BrowserRules.h"

#include <gtest/gtest.h>

namespace {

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
  struct Case {
    const char* url;
    bool topLevel;
    V verdict;
  } cases[] = {
      {"http://calls.example.com:7878/user_calllog.php?accnumber=1001", true, V::kStay},
      {"http://CALLS.example.com/other.php", true, V::kStay},
      {"https://calls.example.com/secure", true, V::kStay},
      {"http://user@calls.example.com/x", true, V::kStay},
      // Of the browser's own pages only the empty one: a script or resource address would
      // show what no call-log page holds, in a window without an address bar.
      {"about:blank", true, V::kStay},
      {"ABOUT:BLANK", true, V::kStay},
      {"about:blank", false, V::kStay},
      {"javascript:void(0)", true, V::kCancel},
      {"javascript:location='http://evil.net/'", false, V::kCancel},
      {"JavaScript:alert(1)", true, V::kCancel},
      {"res://ieframe.dll/navcancl.htm", true, V::kCancel},
      {"res://shdoclc.dll/dnserror.htm", false, V::kCancel},
      {"about:home", true, V::kCancel},
      {"about:blankx", true, V::kCancel},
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

TEST(NavigationTest, WithoutAnAddressOfItsOwnOnlyTheEmptyPageStays) {
  EXPECT_EQ(JudgeNavigation("about:blank", "", true), NavigationVerdict::kStay);
  EXPECT_EQ(JudgeNavigation("http://calls.example.com/", "", true),
            NavigationVerdict::kOpenOutside);
  EXPECT_EQ(JudgeNavigation("http:///nohost", "http:///other", true),
            NavigationVerdict::kOpenOutside);
}

TEST(NavigationTest, OneAddressGoesOutsidePerUserInput) {
  // 'i': a user's click or key reached the browser; 'h': an address asks to go outside,
  // answered 'o' (handed out) or '-' (only cancelled).
  struct Case {
    const char* steps;
    const char* answers;
  } cases[] = {
      {"h", "-"},          // a page on its own
      {"hhh", "---"},
      {"ih", "o"},
      {"ihh", "o-"},       // one click, one window
      {"iih", "o"},        // inputs do not add up
      {"iihh", "o-"},
      {"ihih", "oo"},
      {"hih", "-o"},
  };
  for (const Case& c : cases) {
    OutsideHandOuts handOuts;
    std::string answers;
    for (const char* step = c.steps; *step; ++step) {
      if (*step == 'i')
        NoteUserInput(handOuts);
      else
        answers += TakeHandOut(handOuts) ? 'o' : '-';
    }
    EXPECT_EQ(answers, c.answers) << c.steps;
  }
}

TEST(NavigationTest, HostOfBracketedAddress) {
  EXPECT_EQ(WebHostOf("http://[::1]:7878/x"), "[::1]");
  EXPECT_EQ(WebHostOf("HTTP://Host.Example:80"), "host.example");
  EXPECT_EQ(WebHostOf("ftp://host/"), "");
}

}  // namespace
