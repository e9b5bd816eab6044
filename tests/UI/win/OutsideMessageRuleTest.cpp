#include <gtest/gtest.h>

#include <vector>

#include "OutsideMessageRule.h"

namespace {

// Values of the system's messages, so the table runs natively as well.
constexpr unsigned kNotify = 0x004E, kDrawItem = 0x002B, kCommand = 0x0111,
                   kSysCommand = 0x0112, kSetText = 0x000C, kPaint = 0x000F,
                   kInitDialog = 0x0110, kEnterMenuLoop = 0x0211, kEnterSizeMove = 0x0231;

// What the thread goes through before the last message: a message begins (with whether the
// system reports it sent from another thread) or ends, a loop takes one off the queue, or
// one is sent to a window of the thread (seen before its window procedure).
struct Step {
  enum Kind { Enter, Leave, Retrieve, Send } kind;
  unsigned msg = 0;
  bool reportedFromOtherThread = false;
};
const Step kLeave = {Step::Leave};
const Step kRetrieve = {Step::Retrieve};
// Every message inside another thread's is reported as that one.
Step Reported(unsigned msg) { return {Step::Enter, msg, true}; }
Step Sends(unsigned msg) { return {Step::Send, msg}; }

TEST(OutsideMessageRule, AnotherThreadsPointerReachesNoHandlerItsOwnNestedOnesDo) {
  const struct {
    const char* name;
    std::vector<Step> before;
    unsigned msg;
    bool reportedFromOtherThread;
    bool admitted;
  } kCases[] = {
      {"another thread's notification", {}, kNotify, true, false},
      {"another thread's owner-draw", {}, kDrawItem, true, false},
      {"another thread's command", {}, kCommand, true, true},
      {"the thread's own notification", {}, kNotify, false, true},
      {"own, in another thread's message", {Reported(kSysCommand)}, kNotify, true, true},
      {"own, two deep", {Reported(kSysCommand), Reported(kSetText)}, kDrawItem, true, true},
      {"after that message ended", {Reported(kSysCommand), kLeave}, kNotify, true, false},
      {"after a loop took a message", {Reported(kSysCommand), kRetrieve}, kNotify, true, false},
      {"own, in a message the loop took",
       {Reported(kSysCommand), kRetrieve, Reported(kPaint)}, kDrawItem, true, true},
      {"own, after a send that begins no loop",
       {Reported(kSysCommand), Sends(kSetText), Reported(kSetText), kLeave}, kNotify, true, true},
      {"own, as a dialog box sets itself up",
       {Reported(kSysCommand), Sends(kInitDialog), Reported(kInitDialog)}, kNotify, true, true},
      // A modal loop that another thread's message opened, before the loop takes anything.
      {"after a dialog box began",
       {Reported(kSysCommand), Sends(kInitDialog), Reported(kInitDialog), kLeave}, kNotify, true,
       false},
      {"after a menu loop began",
       {Reported(kSysCommand), Sends(kEnterMenuLoop), Reported(kEnterMenuLoop), kLeave}, kNotify,
       true, false},
      {"after a move or size loop began",
       {Reported(kSysCommand), Sends(kEnterSizeMove), Reported(kEnterSizeMove), kLeave},
       kDrawItem, true, false},
  };
  for (const auto& c : kCases) {
    OutsideMessageRule rule;
    for (const Step& step : c.before) {
      switch (step.kind) {
      case Step::Enter:
        rule.Enter(step.msg, step.reportedFromOtherThread);
        break;
      case Step::Leave:
        rule.Leave();
        break;
      case Step::Retrieve:
        rule.Retrieved();
        break;
      case Step::Send:
        rule.Sent(step.msg);
        break;
      }
    }
    EXPECT_EQ(rule.Enter(c.msg, c.reportedFromOtherThread), c.admitted) << c.name;
  }
}

}  // namespace
