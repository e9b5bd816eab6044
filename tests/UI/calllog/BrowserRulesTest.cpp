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
  const char* callLog = home.c_str();  // the page the navigation leaves, unless told
  using V = NavigationVerdict;
  struct Case {
    const char* url;
    bool topLevel;
    const char* page;
    V verdict;
  } cases[] = {
      {"http://calls.example.com:7878/user_calllog.php?accnumber=1001", true, callLog, V::kStay},
      {"http://CALLS.example.com/other.php", true, callLog, V::kStay},
      {"https://calls.example.com/secure", true, callLog, V::kStay},
      {"http://user@calls.example.com/x", true, "about:blank", V::kStay},
      {"about:blank", true, callLog, V::kStay},
      {"ABOUT:BLANK", true, callLog, V::kStay},
      {"about:blank", false, "http://ads.example.net/", V::kStay},
      // The browser's own error pages, in the whole browser only.
      {"res://ieframe.dll/dnserror.htm#http://calls.example.com/", true, callLog, V::kStay},
      {"RES://ieframe.dll/navcancl.htm", true, "about:blank", V::kStay},
      {"res://shdoclc.dll/dnserror.htm", false, callLog, V::kCancel},
      // Scripts of the call-log pages, in the browser or a frame; not those of other pages.
      {"javascript:void(0)", true, callLog, V::kStay},
      {"JavaScript:showMonth(3)", false, "https://calls.example.com/frame", V::kStay},
      {"javascript:location='http://evil.net/'", false, "http://ads.example.net/", V::kCancel},
      {"javascript:alert(1)", true, "https://calls.example.com.evil.net/", V::kCancel},
      {"javascript:alert(1)", true, "about:blank", V::kCancel},
      {"javascript:alert(1)", true, "", V::kCancel},
      {"about:home", true, callLog, V::kCancel},
      {"about:blankx", true, callLog, V::kCancel},
      {"http://www.example.org/", true, callLog, V::kOpenOutside},
      {"https://calls.example.com.evil.net/", true, callLog, V::kOpenOutside},
      {"http://calls.example.com@evil.net/", true, callLog, V::kOpenOutside},
      {"http://evil.net\\@calls.example.com/", true, callLog, V::kOpenOutside},
      {"http://evil.net?calls.example.com", true, callLog, V::kOpenOutside},
      {"http://evil.net/", false, callLog, V::kCancel},  // a frame of the page
      {"http://calls.example.com/frame", false, callLog, V::kStay},
      {"file:///C:/Windows/system32/calc.exe", true, callLog, V::kCancel},
      {"mailto:someone@example.org", true, callLog, V::kCancel},
      {"\\\\server\\share\\x.exe", true, callLog, V::kCancel},
      {"", true, callLog, V::kCancel},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JudgeNavigation(c.url, home, c.topLevel, c.page), c.verdict)
        << c.url << " from " << c.page;
}

TEST(NavigationTest, WithoutAnAddressOfItsOwnOnlyTheEmptyPageStays) {
  EXPECT_EQ(JudgeNavigation("about:blank", "", true, ""), NavigationVerdict::kStay);
  EXPECT_EQ(JudgeNavigation("http://calls.example.com/", "", true, ""),
            NavigationVerdict::kOpenOutside);
  EXPECT_EQ(JudgeNavigation("http:///nohost", "http:///other", true, ""),
            NavigationVerdict::kOpenOutside);
  // A page without a host is not on the call-log host when that has none either.
  EXPECT_EQ(JudgeNavigation("javascript:f()", "http:///other", true, "http:///nohost"),
            NavigationVerdict::kCancel);
}

TEST(NavigationTest, OneAddressGoesOutsidePerRecentUserInput) {
  // 'i': a user's click or key reached the browser; 'h': an address asks to go outside,
  // answered 'o' (handed out) or '-' (only cancelled). The steps are gap milliseconds apart
  // on the tick count, from start.
  constexpr uint32_t kLife = kHandOutLifetime;
  struct Case {
    const char* steps;
    const char* answers;
    uint32_t gap = 0;
    uint32_t start = 0;
  } cases[] = {
      {"h", "-"},          // a page on its own
      {"hhh", "---"},
      {"ih", "o"},
      {"ihh", "o-"},       // one click, one window
      {"iih", "o"},        // inputs do not add up
      {"iihh", "o-"},
      {"ihih", "oo"},
      {"hih", "-o"},
      {"ih", "o", kLife},
      {"ih", "-", kLife + 1},           // a click left unused lapses
      {"iih", "o", kLife / 2 + 1},      // timed from the latest input
      {"ih", "o", 0x200, 0xFFFFFF00u},  // across the tick count's wrap
      {"ih", "-", kLife + 1, 0xFFFFFF00u},
  };
  for (const Case& c : cases) {
    OutsideHandOuts handOuts;
    std::string answers;
    uint32_t now = c.start;
    for (const char* step = c.steps; *step; ++step, now += c.gap) {
      if (*step == 'i')
        NoteUserInput(handOuts, now);
      else
        answers += TakeHandOut(handOuts, now) ? 'o' : '-';
    }
    EXPECT_EQ(answers, c.answers) << c.steps << " every " << c.gap << " ms from " << c.start;
  }
}

TEST(NavigationTest, HostOfBracketedAddress) {
  EXPECT_EQ(WebHostOf("http://[::1]:7878/x"), "[::1]");
  EXPECT_EQ(WebHostOf("HTTP://Host.Example:80"), "host.example");
  EXPECT_EQ(WebHostOf("ftp://host/"), "");
}

}  // namespace
