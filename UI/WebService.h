// The web service's operations: each one builds a form, sends it as one GET to
// g_szWebBase, reads its reply up to the operation's limit and judges it.
// All run synchronously on the UI thread; none carries the PIN.
#pragma once

#include <string>

#include "WebReplies.h"

// Reply limits in bytes; each buffer holds one more for the terminating zero.
constexpr unsigned kAccountCheckReplyLimit = 1;
constexpr unsigned kBalanceReplyLimit = 16;
constexpr unsigned kCallRecordReplyLimit = 500;
constexpr unsigned kContactListReplyLimit = 1000;
constexpr unsigned kGroupListReplyLimit = 500;
constexpr unsigned kShortReplyLimit = 20;

// True when the service accepts the account ("contact.php", checkres). sent, when given,
// tells whether the request went out at all, apart from how it was answered.
bool RequestAccountCheck(const char* account, const char* resellerId, bool* sent = nullptr);
// The balance text as the service sent it, at most 16 bytes; false without a
// connection or when the request could not be sent or read. It waits waitMs after
// announcing the request. balance must hold kBalanceReplyLimit + 1 bytes.
bool RequestBalance(char* balance, unsigned waitMs);

// Append the service's contacts to g_Contacts and its groups to g_Groups; false when
// the request could not be sent or no reply could be read.
bool FetchContacts();
bool FetchGroups();

AddContactResult RequestAddContact(const std::string& nick, const std::string& buddyacc,
                                   const std::string& groupname, const std::string& pstn1,
                                   const std::string& pstn2, const std::string& pstn3,
                                   const std::string& deftel);
// Sends the contact at index of g_Contacts as it is held.
bool RequestUpdateContact(int index);
bool RequestDeleteContact(int index);
bool RequestAddGroup(const std::string& name);
bool RequestRenameGroup(const std::string& newName, const std::string& oldName);
// Deletes the group at index of g_Groups.
bool RequestDeleteGroup(int index);

// The call-log page of the account: the configured address ("CALLRECORDURL") with the
// account number form-encoded after it.
std::string CallLogAddress(const std::string& configured, const std::string& account);
