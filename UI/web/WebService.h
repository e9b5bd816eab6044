// The web service's operations: each one builds a form, sends it as one GET to the
// account's base address, reads its reply up to the operation's limit and judges it.
// All run synchronously on the UI thread; none carries the PIN.
#pragma once

#include <string>

#include "WebReplies.h"

class ContactStore;
class GroupStore;

// Where the service is and whose account the requests are about.
struct WebAccount {
  std::string base;     // "WEBSERVERIP", the scripts' base address
  std::string account;
};

// Reply limits in bytes; each buffer holds one more for the terminating zero.
constexpr unsigned kAccountCheckReplyLimit = 1;
constexpr unsigned kBalanceReplyLimit = 16;
constexpr unsigned kCallRecordReplyLimit = 500;
constexpr unsigned kContactListReplyLimit = 1000;
constexpr unsigned kGroupListReplyLimit = 500;
constexpr unsigned kShortReplyLimit = 20;

// True when the service accepts the account ("contact.php", checkres). sent, when given,
// tells whether the request went out at all, apart from how it was answered.
bool RequestAccountCheck(const WebAccount& who, const char* resellerId, bool* sent = nullptr);
// The balance text as the service sent it, at most 16 bytes; false without a
// connection or when the request could not be sent or read. It waits waitMs after
// announcing the request. balance must hold kBalanceReplyLimit + 1 bytes.
bool RequestBalance(const WebAccount& who, char* balance, unsigned waitMs);

// Append the service's contacts and groups to the stores; false when the request could
// not be sent or no reply could be read.
bool FetchContacts(const WebAccount& who, ContactStore& contacts);
bool FetchGroups(const WebAccount& who, GroupStore& groups);

AddContactResult RequestAddContact(const WebAccount& who, const std::string& nick, const std::string& buddyacc,
                                   const std::string& groupname, const std::string& pstn1,
                                   const std::string& pstn2, const std::string& pstn3,
                                   const std::string& deftel);
// Sends the contact at index of the store as it is held.
bool RequestUpdateContact(const WebAccount& who, const ContactStore& contacts, int index);
bool RequestDeleteContact(const WebAccount& who, const ContactStore& contacts, int index);
bool RequestAddGroup(const WebAccount& who, const std::string& name);
bool RequestRenameGroup(const WebAccount& who, const std::string& newName,
                        const std::string& oldName);
// Deletes the group at index of the store.
bool RequestDeleteGroup(const WebAccount& who, const GroupStore& groups, int index);

// The call-log page of the account: the configured address ("CALLRECORDURL") with the
// account number form-encoded after it.
std::string CallLogAddress(const std::string& configured, const std::string& account);
