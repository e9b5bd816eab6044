/*
 * Compares the whole media command built for a ring file, with and without blanks in its path; the
 * quotes are expected in both cases.
 */
#include <gtest/gtest.h>

#include "RingCommands.h"

namespace {

TEST(RingCommands, OpenQuotesThePathSoBlanksStayInTheFileName) {
  struct {
    const char* path;
    // 65538 is 65536 + 2, so a handle cut to 16 bits would show as 2.
    unsigned long window;
    const char* command;
  } cases[] = {
      {"C:\\users\\ann\\AppData\\Roaming\\Corvane\\temp.mid", 65538,
       "open \"C:\\users\\ann\\AppData\\Roaming\\Corvane\\temp.mid\" type MPEGVideo alias "
       "corvane parent 65538"},
      {"C:\\Documents and Settings\\Ann Lee\\Application Data\\Corvane\\temp.mid", 7,
       "open \"C:\\Documents and Settings\\Ann Lee\\Application Data\\Corvane\\temp.mid\" type "
       "MPEGVideo alias corvane parent 7"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RingOpenCommand(c.path, c.window), c.command);
}

}  // namespace
