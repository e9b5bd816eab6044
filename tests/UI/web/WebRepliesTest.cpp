/*
 * Feeds literal reply texts straight to the judging and parsing functions, so neither a transport
 * nor a server takes part. The first byte decides the outcome of a short reply and also whether a
 * list is read at all. List replies then go through a separator-driven parser that keeps only what
 * was properly closed before the given length ran out.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "WebReplies.h"

namespace {

std::vector<ContactFields> Contacts(const std::string& reply) {
  return ParseContactList(reply.c_str(), reply.size());
}

std::vector<std::string> Groups(const std::string& reply) {
  return ParseGroupList(reply.c_str(), reply.size());
}

TEST(ReplyJudging, AccountCheckAcceptsOnlyALeadingOne) {
  // An error page starts with '<' and " 1" with a blank, so both fail: nothing is searched for or
  // trimmed, and only byte 0 counts.
  const struct {
    const char* reply;
    bool accepted;
  } cases[] = {
      {"1", true},
      {"1xyz", true},
      {"0", false},
      {"", false},
      {"<html><body>500 Internal Server Error</body></html>", false},
      {" 1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsAccountAccepted(c.reply), c.accepted) << '"' << c.reply << '"';
}

TEST(ReplyJudging, ShortRepliesFailOnlyOnALeadingZero) {
  EXPECT_FALSE(IsShortReplyDone("0"));
  EXPECT_FALSE(IsShortReplyDone("0 rows"));
  EXPECT_TRUE(IsShortReplyDone("1"));
  // An empty reply passes here, while the account check above refuses it.
  EXPECT_TRUE(IsShortReplyDone(""));
}

TEST(ReplyJudging, AddContactCodes) {
  // Only 0, 2 and 3 have results of their own. Anything else, such as "4" or an empty reply,
  // counts as done, and text after the digit is ignored.
  const struct {
    const char* reply;
    AddContactResult result;
  } cases[] = {
      {"0", ADD_CONTACT_REFUSED},
      {"1", ADD_CONTACT_DONE},
      {"2", ADD_CONTACT_BAD_ACCOUNT},
      {"3", ADD_CONTACT_EXISTS},
      {"", ADD_CONTACT_DONE},
      {"4", ADD_CONTACT_DONE},
      {"2 invalid", ADD_CONTACT_BAD_ACCOUNT},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JudgeAddContactReply(c.reply), c.result) << '"' << c.reply << '"';
}

TEST(ContactListParsing, ReadsEveryFieldOfACompleteCycle) {
  // A cycle is eight fields in fixed order. The two empty ones between 111 and 1 must keep their
  // places, or deftel and usrconid would shift.
  auto contacts = Contacts("1|Ann,55,Friends,111,,,1,17;");
  ASSERT_EQ(contacts.size(), 1u);
  const ContactFields& c = contacts[0];
  EXPECT_EQ(c.nick, "Ann");
  EXPECT_EQ(c.buddyacc, "55");
  EXPECT_EQ(c.groupname, "Friends");
  EXPECT_EQ(c.pstn1, "111");
  EXPECT_EQ(c.pstn2, "");
  EXPECT_EQ(c.pstn3, "");
  EXPECT_EQ(c.deftel, "1");
  EXPECT_EQ(c.usrconid, "17");
}

TEST(ContactListParsing, SkipsEmptyNicksAndDropsIncompleteCycles) {
  // In the first case the nameless cycle still uses up its eight fields, so Bob starts at the
  // right one.
  const struct {
    const char* reply;
    std::vector<std::string> nicks;
  } cases[] = {
      {"1|,55,Friends,111,,,1,17|Bob,56,Work,,222,,2,18;", {"Bob"}},
      {"1|Ann,55,Friends;", {}},
      // Without ";" the complete cycles before the end count, the rest is dropped.
      {"1|Ann,55,Friends,111,,,1,17|Bob,56,Work,,222,,2,18", {"Ann"}},
      {"1|Ann,55,Friends,111,,,1,17|Bob,56", {"Ann"}},
      // ";" ends the list even when more follows.
      {"1|Ann,55,Friends,111,,,1,17;Bob,56,Work,,222,,2,18;", {"Ann"}},
      {"0|Ann,55,Friends,111,,,1,17;", {}},
      {"", {}},
      {"1", {}},
      // Byte 1 is skipped whatever it holds.
      {"1xAnn,55,Friends,111,,,1,17;", {"Ann"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> nicks;
    for (const ContactFields& f : Contacts(c.reply))
      nicks.push_back(f.nick);
    EXPECT_EQ(nicks, c.nicks) << c.reply;
  }
}

TEST(ContactListParsing, CutsOverlongFields) {
  // The surplus letters are swallowed, not carried over: the fields after the cut nick still read
  // 55 and 9.
  std::string nick(150, 'n');
  auto contacts = Contacts("1|" + nick + ",55,G,,,,0,9;");
  ASSERT_EQ(contacts.size(), 1u);
  EXPECT_EQ(contacts[0].nick, std::string(kMaxContactField, 'n'));
  EXPECT_EQ(contacts[0].buddyacc, "55");
  EXPECT_EQ(contacts[0].usrconid, "9");
}

TEST(ContactListParsing, EndsAtTheReceivedLength) {
  // The full text stays in memory behind the shortened length. Taking off 4 hides ",17;", so a
  // parser that ran on to the terminator would still find Ann and fail the test.
  const char reply[] = "1|Ann,55,Friends,111,,,1,17;";
  // A reply cut before its last separator loses the cycle.
  EXPECT_TRUE(ParseContactList(reply, std::strlen(reply) - 4).empty());
  EXPECT_EQ(ParseContactList(reply, std::strlen(reply)).size(), 1u);
}

TEST(GroupListParsing, EveryClosedFieldIsAGroup) {
  // A separator closes a field even when it is empty, so "1|;" yields one nameless group. Without
  // ";" the last name, Work, is never closed and is lost.
  const struct {
    const char* reply;
    std::vector<std::string> groups;
  } cases[] = {
      {"1|Friends,Work;", {"Friends", "Work"}},
      {"1|;", {""}},
      {"1|Friends,,Work;", {"Friends", "", "Work"}},
      {"1|Friends,Work", {"Friends"}},
      {"0|Friends,Work;", {}},
      {"<html>", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Groups(c.reply), c.groups) << c.reply;
  auto cut = Groups("1|" + std::string(60, 'g') + ";");
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].size(), kMaxGroupName);
}

}  // namespace
