/*
 * Turns raw reply text into verdicts and lists without any network access. The first byte carries
 * the verdict. List replies go through SplitListReply, and the contact parser then groups its flat
 * fields by position.
 */
#include "WebReplies.h"

bool IsAccountAccepted(const char* reply) {
  return reply[0] == '1';
}

bool IsShortReplyDone(const char* reply) {
  return reply[0] != '0';
}

AddContactResult JudgeAddContactReply(const char* reply) {
  // The enum values are not the reply digits: '2' gives ADD_CONTACT_BAD_ACCOUNT, whose value is 3.
  // An empty or unknown reply counts as done.
  switch (reply[0]) {
    case '0':
      return ADD_CONTACT_REFUSED;
    case '2':
      return ADD_CONTACT_BAD_ACCOUNT;
    case '3':
      return ADD_CONTACT_EXISTS;
    default:
      return ADD_CONTACT_DONE;
  }
}

std::vector<std::string> SplitListReply(const char* reply, size_t length, size_t maxField) {
  std::vector<std::string> fields;
  if (length < 1 || reply[0] != '1')
    return fields;
  std::string field;
  for (size_t i = 2; i < length && reply[i] != '\0'; ++i) {
    char c = reply[i];
    if (c == ',' || c == '|' || c == ';') {
      // Empty fields are kept so that later ones hold their position. "1|ab,cd;ef" gives "ab" and
      // "cd"; "1|ab,cd" gives only "ab".
      fields.push_back(field);
      field.clear();
      if (c == ';')
        break;
    } else if (field.size() < maxField) {
      field += c;
    }
  }
  return fields;
}

std::vector<ContactFields> ParseContactList(const char* reply, size_t length) {
  std::vector<std::string> fields = SplitListReply(reply, length, kMaxContactField);
  std::vector<ContactFields> contacts;
  // An incomplete last cycle is left out: 17 fields give cycles at 0 and 8, and the last field is
  // ignored.
  for (size_t i = 0; i + 8 <= fields.size(); i += 8) {
    if (fields[i].empty())
      continue;
    contacts.push_back({fields[i], fields[i + 1], fields[i + 2], fields[i + 3], fields[i + 4],
                        fields[i + 5], fields[i + 6], fields[i + 7]});
  }
  return contacts;
}

std::vector<std::string> ParseGroupList(const char* reply, size_t length) {
  return SplitListReply(reply, length, kMaxGroupName);
}
