/*
 * Carries out the account, contact and group operations as blocking requests. Each operation
 * starts a local form with the server and script, adds its fields, sends it and hands the reply to
 * the judging or parsing functions. Progress and errors go to standard output, while the caller
 * gets only the result. The stores are read for updates and deletions and appended to by the two
 * fetches, so keeping them in step after a change is up to the caller.
 */
#include "WebService.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "ContactStore.h"
#include "GroupStore.h"
#include "HttpTransport.h"
#include "WebForm.h"

using openutils::WebForm;
using openutils::WebFormException;

namespace {

const char kAccountScript[] = "contact.php";
const char kContactScript[] = "contact_phone.php";
const char kNoResponse[] = "No response from server";
const char kUpdateError[] = "Error updating the server";
const char kSending[] = "Sending request...";

void PrintLine(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  // Flushed at once so that the line is visible before a request that may block.
  std::fflush(stdout);
}

void PrintContacting(const WebForm& form) {
  std::string line = "Contacting " + form.Server() + "...";
  PrintLine(line.c_str());
}

void StartForm(WebForm& form, const WebAccount& who, const char* script) {
  form.SetServer(who.base);
  form.SetScript(script);
  PrintContacting(form);
}

// Every contact and group operation names itself and the account first.
void StartContactForm(WebForm& form, const WebAccount& who, const char* operation) {
  StartForm(form, who, kContactScript);
  // These two names are now taken. An operation that adds either again, in any case, would make
  // AddField throw outside the try block in SendAndRead.
  form.AddField("con", operation);
  form.AddField("acc", who.account);
}

// A form that could not even open a session is a request without a reply; the
// exception must not reach the window code.
bool SendAndRead(WebForm& form, char* buffer, unsigned limit, bool* sent = nullptr) {
  // Clears limit + 1 bytes, so the caller finds an empty text on every failure and can judge the
  // buffer without testing the result.
  std::memset(buffer, 0, limit + 1);
  if (sent)
    *sent = false;
  try {
    if (!form.Send())
      return false;
    // Set before the reply is read: a request that went out but whose reply failed still counts as
    // sent. An HTTP error status makes Send return false and leaves it false.
    if (sent)
      *sent = true;
    return form.ReadReply(buffer, limit);
  } catch (const WebFormException& e) {
    PrintLine(e.Message().c_str());
    // ReadReply can throw after some pieces have arrived, so the buffer is emptied again.
    buffer[0] = '\0';
    return false;
  }
}

bool JudgeShortRequest(WebForm& form) {
  PrintLine(kSending);
  char reply[kShortReplyLimit + 1];
  // No reply and a refusal both return false; only the printed line tells them apart.
  if (!SendAndRead(form, reply, kShortReplyLimit)) {
    PrintLine(kNoResponse);
    return false;
  }
  if (!IsShortReplyDone(reply)) {
    PrintLine(kUpdateError);
    return false;
  }
  return true;
}

// Shared by adding and updating, so both send the same seven fields under the same names.
void AddContactFields(WebForm& form, const std::string& nick, const std::string& buddyacc,
                      const std::string& groupname, const std::string& pstn1,
                      const std::string& pstn2, const std::string& pstn3,
                      const std::string& deftel) {
  form.AddField("groupname", groupname);
  form.AddField("buddyacc", buddyacc);
  form.AddField("nick", nick);
  form.AddField("pstn1", pstn1);
  form.AddField("pstn2", pstn2);
  form.AddField("pstn3", pstn3);
  form.AddField("deftel", deftel);
}

}  // namespace

bool RequestAccountCheck(const WebAccount& who, const char* resellerId, bool* sent) {
  WebForm form;
  StartForm(form, who, kAccountScript);
  form.AddField("con", "checkres");
  form.AddField("acc", who.account);
  // resellerId must not be null, because a std::string is built from it here.
  form.AddField("resid", resellerId);
  char reply[kAccountCheckReplyLimit + 1];
  // The result can be ignored: after a failure the reply is empty, and IsAccountAccepted rejects
  // an empty reply.
  SendAndRead(form, reply, kAccountCheckReplyLimit, sent);
  return IsAccountAccepted(reply);
}

bool RequestBalance(const WebAccount& who, char* balance, unsigned waitMs) {
  WebForm form;
  StartForm(form, who, kAccountScript);
  // Blocks the calling thread for the whole of waitMs, before the connection is tested.
  std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
  form.AddField("con", "getbalance");
  form.AddField("acc", who.account);
  // This return comes before SendAndRead clears the buffer, so balance keeps its former content.
  // Use it only when the result is true.
  if (!IsInternetConnected())
    return false;
  return SendAndRead(form, balance, kBalanceReplyLimit);
}

bool FetchContacts(const WebAccount& who, ContactStore& contacts) {
  WebForm form;
  StartContactForm(form, who, "get");
  PrintLine(kSending);
  char reply[kContactListReplyLimit + 1];
  std::memset(reply, 0, sizeof(reply));
  try {
    // A request that cannot be opened ends without a message here; only a failed read prints one.
    if (!form.Send())
      return false;
    if (!form.ReadReply(reply, kContactListReplyLimit)) {
      PrintLine(kNoResponse);
      return false;
    }
  } catch (const WebFormException& e) {
    PrintLine(e.Message().c_str());
    return false;
  }
  // Reached only after a successful read, so a failed fetch leaves the store as it was. A refused
  // or empty list adds nothing yet returns true. If the reply fills the 1000-byte limit, the
  // contact cut off there is dropped by the parser.
  for (const ContactFields& c : ParseContactList(reply, form.BytesRead()))
    contacts.Add(c.nick, c.buddyacc, c.groupname, c.pstn1, c.pstn2, c.pstn3, c.deftel,
                   c.usrconid);
  return true;
}

bool FetchGroups(const WebAccount& who, GroupStore& groups) {
  WebForm form;
  StartContactForm(form, who, "getgro");
  PrintLine(kSending);
  char reply[kGroupListReplyLimit + 1];
  if (!SendAndRead(form, reply, kGroupListReplyLimit)) {
    PrintLine(kNoResponse);
    return false;
  }
  // BytesRead is the length of this reply, because SendAndRead returns true only after a complete
  // ReadReply.
  for (const std::string& name : ParseGroupList(reply, form.BytesRead()))
    groups.Add(name);
  return true;
}

AddContactResult RequestAddContact(const WebAccount& who, const std::string& nick, const std::string& buddyacc,
                                   const std::string& groupname, const std::string& pstn1,
                                   const std::string& pstn2, const std::string& pstn3,
                                   const std::string& deftel) {
  WebForm form;
  StartContactForm(form, who, "add");
  AddContactFields(form, nick, buddyacc, groupname, pstn1, pstn2, pstn3, deftel);
  PrintLine(kSending);
  char reply[kShortReplyLimit + 1];
  // Covers both a request that could not be sent and a reply that could not be read.
  if (!SendAndRead(form, reply, kShortReplyLimit))
    return ADD_CONTACT_NO_REPLY;
  return JudgeAddContactReply(reply);
}

bool RequestUpdateContact(const WebAccount& who, const ContactStore& contacts, int index) {
  WebForm form;
  StartContactForm(form, who, "upd");
  AddContactFields(form, contacts.Nick(index), contacts.BuddyAcc(index), contacts.GroupName(index),
                   contacts.Pstn1(index), contacts.Pstn2(index), contacts.Pstn3(index),
                   contacts.DefTel(index));
  // The service's own id names the contact; index only selects the entry in the local store.
  form.AddField("usrconid", contacts.UsrConId(index));
  return JudgeShortRequest(form);
}

bool RequestDeleteContact(const WebAccount& who, const ContactStore& contacts, int index) {
  WebForm form;
  StartContactForm(form, who, "del");
  // The id alone is sent. The store is const here, so removing the local entry is left to the
  // caller.
  form.AddField("usrconid", contacts.UsrConId(index));
  return JudgeShortRequest(form);
}

bool RequestAddGroup(const WebAccount& who, const std::string& name) {
  WebForm form;
  StartContactForm(form, who, "addgro");
  form.AddField("groupname", name);
  return JudgeShortRequest(form);
}

bool RequestRenameGroup(const WebAccount& who, const std::string& newName,
                        const std::string& oldName) {
  WebForm form;
  StartContactForm(form, who, "updgro");
  // The old name goes out as "groupname" and the new one as "upgroupname", although the parameters
  // come new name first.
  form.AddField("groupname", oldName);
  form.AddField("upgroupname", newName);
  return JudgeShortRequest(form);
}

bool RequestDeleteGroup(const WebAccount& who, const GroupStore& groups, int index) {
  WebForm form;
  StartContactForm(form, who, "delgro");
  // The group is identified to the service by its name, not by its index.
  form.AddField("groupname", groups.Name(index));
  return JudgeShortRequest(form);
}

std::string CallLogAddress(const std::string& configured, const std::string& account) {
  // Nothing is put between the two parts, so the configured address must end where the account
  // belongs. Account "a.b" is appended as "a%2eb".
  return configured + openutils::EncodeComponent(account);
}
