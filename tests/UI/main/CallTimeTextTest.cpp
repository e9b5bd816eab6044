/*
 * Checks the call-time text against a table of seconds, chosen around the points where a minute or
 * an hour turns over.
 */
#include <gtest/gtest.h>

#include "CallTimeText.h"

struct TimeCase {
  // Whole minutes plus one, split into hours and minutes: 3570 seconds are 59 whole minutes, so
  // 60, shown as "01:00". Hours are not cut to two digits.
  int seconds;
  const char* text;
};

class CallTime : public testing::TestWithParam<TimeCase> {};

TEST_P(CallTime, Text) {
  EXPECT_EQ(FormatCallTime(GetParam().seconds), GetParam().text);
}

// The minute in progress counts from 1; the sixtieth carries into the hour.
INSTANTIATE_TEST_SUITE_P(Seconds, CallTime,
                         testing::Values(TimeCase{0, "00:01"}, TimeCase{1, "00:01"},
                                         TimeCase{59, "00:01"}, TimeCase{60, "00:02"},
                                         TimeCase{58 * 60 + 59, "00:59"},
                                         TimeCase{59 * 60 + 30, "01:00"},
                                         TimeCase{3599, "01:00"}, TimeCase{3600, "01:01"},
                                         TimeCase{2 * 3600 - 1, "02:00"},
                                         TimeCase{2 * 3600, "02:01"},
                                         TimeCase{100 * 3600, "100:01"}));
