/*
 * Checks the layout of log timestamps and lines and the size limits, where text that does not fit
 * gives -1 and an empty buffer instead of a cut line.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>

#include "LogFormat.h"

namespace {
// FormatLogMessage takes a va_list, so this wrapper lets the tests pass plain arguments.
int Message(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = FormatLogMessage(out, size, format, args);
  va_end(args);
  return n;
}
}  // namespace

TEST(LogFormat, LineLayout) {
  char ts[kLogTimestampBuffer];
  ASSERT_GT(FormatLogTimestamp(ts, sizeof ts, 7, 5, 9, 1234567890123LL), 0);
  EXPECT_STREQ(ts, "07:05:09(1234567890123)");

  char line[kLogLineBuffer];
  // The thread number is padded to eight hex digits, and the returned length counts CR LF but not
  // the terminator.
  int n = FormatLogLine(line, sizeof line, ts, 0xABCu, "Dial 555");
  EXPECT_STREQ(line, "07:05:09(1234567890123),thr 0x00000ABC : Dial 555\r\n");
  EXPECT_EQ(n, static_cast<int>(std::strlen(line)));
}

TEST(LogFormat, MessagesAreDroppedWholeNotCut) {
  char msg[kLogMessageBuffer];
  std::string fits(1023, 'm');
  EXPECT_EQ(Message(msg, sizeof msg, "%s", fits.c_str()), 1023);
  std::string tooLong(1024, 'm');
  EXPECT_EQ(Message(msg, sizeof msg, "%s", tooLong.c_str()), -1);
  EXPECT_STREQ(msg, "");
}

TEST(LogFormat, LineBoundaryIsTheWholeLine) {
  const char ts[] = "12:00:00(42)";
  // Prefix ",thr 0x00000001 : " and CR LF around the message.
  const size_t overhead = std::strlen(ts) + std::strlen(",thr 0x00000001 : ") + 2;
  char line[kLogLineBuffer];

  // The overhead is 12 + 18 + 2 = 32 characters, so 991 are left for the message and the line
  // comes to 1023 plus its terminator.
  std::string fits(kLogLineBuffer - 1 - overhead, 'x');
  EXPECT_EQ(FormatLogLine(line, sizeof line, ts, 1, fits.c_str()), 1023);
  std::string over(fits.size() + 1, 'x');
  EXPECT_EQ(FormatLogLine(line, sizeof line, ts, 1, over.c_str()), -1);
  EXPECT_STREQ(line, "");

  // A message that fills its own buffer can never fit a line.
  std::string longest(1023, 'x');
  EXPECT_EQ(FormatLogLine(line, sizeof line, ts, 1, longest.c_str()), -1);
}
