// How the web service's replies are judged and how its list replies are split.
#pragma once

#include <string>
#include <vector>

// Longest contact field and group name taken from a list reply; longer ones are cut.
constexpr size_t kMaxContactField = 99;
constexpr size_t kMaxGroupName = 51;

// Results of RequestAddContact.
enum AddContactResult {
  ADD_CONTACT_REFUSED = 0,
  ADD_CONTACT_DONE = 1,
  ADD_CONTACT_NO_REPLY = 2,
  ADD_CONTACT_BAD_ACCOUNT = 3,
  ADD_CONTACT_EXISTS = 4,
};

// The account check accepts only a reply that starts with "1".
bool IsAccountAccepted(const char* reply);
// Short replies: only a leading "0" is a refusal; anything else, an empty reply
// included, means done.
bool IsShortReplyDone(const char* reply);
AddContactResult JudgeAddContactReply(const char* reply);

struct ContactFields {
  std::string nick, buddyacc, groupname, pstn1, pstn2, pstn3, deftel, usrconid;
};

// The closed fields of a list reply: nothing unless byte 0 is "1"; byte 1 is skipped;
// from byte 2 on "," "|" and ";" each close a field and ";" ends the list. A field
// that no separator closes is dropped. Fields longer than maxField are cut.
std::vector<std::string> SplitListReply(const char* reply, size_t length, size_t maxField);
// Complete cycles of eight fields with a non-empty nick, in reply order.
std::vector<ContactFields> ParseContactList(const char* reply, size_t length);
std::vector<std::string> ParseGroupList(const char* reply, size_t length);
