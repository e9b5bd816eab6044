// Every web-service operation through real WinInet against the web-service test server.
#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "BalanceRefresh.h"
#include "CallRecord.h"
#include "ContactStore.h"
#include "GroupStore.h"
#include "HttpTransport.h"
#include "WebForm.h"
#include "WebServerProcess.h"
#include "WebService.h"
#include "WinInetTransport.h"

namespace {

// A page fetched without WebForm, to look at what the server stored.
std::string FetchPage(const std::string& url) {
  std::string text;
  HINTERNET session = InternetOpenA("test", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  // The reload flag asks for the page from the server instead of a cached copy.
  HINTERNET request =
      session ? InternetOpenUrlA(session, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0)
              : nullptr;
  char buffer[4096];
  DWORD got = 0;
  // A successful read of 0 bytes marks the end of the page. A failure also ends the loop, so the
  // caller gets the text received so far, or an empty string if nothing opened.
  while (request && InternetReadFile(request, buffer, sizeof(buffer), &got) && got > 0)
    text.append(buffer, got);
  if (request)
    InternetCloseHandle(request);
  if (session)
    InternetCloseHandle(session);
  return text;
}

// The addresses in the user's Internet cache that begin with prefix.
std::vector<std::string> CachedUrls(const std::string& prefix) {
  std::vector<std::string> urls;
  std::vector<char> buffer(4096);
  DWORD size = static_cast<DWORD>(buffer.size());
  // The entry's strings lie behind the structure in the same buffer, which is why the buffer is
  // far larger than the structure.
  auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(buffer.data());
  HANDLE find = FindFirstUrlCacheEntryA(nullptr, entry, &size);
  if (!find)
    return urls;
  do {
    std::string url = entry->lpszSourceUrlName ? entry->lpszSourceUrlName : "";
    // The prefix is accepted anywhere in the entry's name.
    if (url.find(prefix) != std::string::npos)
      urls.push_back(url);
    // The previous call overwrote size with the length of its entry, so the full buffer size is
    // set again before the next one.
    size = static_cast<DWORD>(buffer.size());
  } while (FindNextUrlCacheEntryA(find, entry, &size));
  FindCloseUrlCache(find);
  return urls;
}

class RecordingLabels : public BalanceLabels {
 public:
  void ShowBalance(const char* text) override { balance = text; }
  void ShowCallTime(const char* text) override { callTime = text; }
  void RedrawCallTime() override {}
  std::string balance = "unchanged";
  std::string callTime;
};

// Gives each test a server process of its own, so data changed or faults set by one test do not
// reach the next. The account is filled in only after Start, because the base address contains the
// port chosen at run time.
class WebServiceWineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    openutils::InstallWinInetTransport();
    // A failed start skips the test body, but TearDown still runs; Stop then returns true because
    // no port was set.
    ASSERT_TRUE(server.Start()) << server.Error();
    who = {server.Base(), "1001"};
    g_Contacts.Clear();
    g_Groups.Clear();
    g_CallRecordForm = openutils::WebForm();
  }
  void TearDown() override {
    EXPECT_TRUE(server.Stop()) << "the web server did not end";
    g_Contacts.Clear();
    g_Groups.Clear();
  }

  // The server answers with the name of the fault, which confirms that it took effect. A failed
  // ASSERT here leaves only this helper, and the calling test goes on.
  void SetFault(const std::string& mode, int seconds = 0) {
    std::string url = server.Base() + "_test/fault?mode=" + mode;
    if (seconds)
      url += "&seconds=" + std::to_string(seconds);
    ASSERT_EQ(FetchPage(url), "fault " + mode);
  }

  // Fetching appends to the stores, so without clearing them first the old entries would remain
  // beside the new ones.
  void Refetch() {
    g_Contacts.Clear();
    g_Groups.Clear();
    ASSERT_TRUE(FetchContacts(who, g_Contacts));
    ASSERT_TRUE(FetchGroups(who, g_Groups));
  }

  // Gives the index of the first contact with this nick, or -1; callers check for that before
  // using the index.
  int ContactIndex(const std::string& nick) {
    for (int i = 0; i < g_Contacts.Count(); ++i)
      if (g_Contacts.Nick(i) == nick)
        return i;
    return -1;
  }

  WebServerProcess server;
  WebAccount who;
};

TEST_F(WebServiceWineTest, AccountCheckAndBalance) {
  EXPECT_TRUE(IsInternetConnected());
  EXPECT_TRUE(RequestAccountCheck(who, "88"));
  // A wrong resid and an unknown account are each refused, with the other value left correct.
  EXPECT_FALSE(RequestAccountCheck(who, "77"));
  EXPECT_FALSE(RequestAccountCheck({who.base, "9999"}, "88"));

  RecordingLabels labels;
  EXPECT_EQ(RefreshBalance(labels, who, 0), 1);
  EXPECT_EQ(labels.balance, "12.50");
  EXPECT_EQ(labels.callTime, "00:00");
}

TEST_F(WebServiceWineTest, ContactsAndGroupsRoundTrip) {
  // These are the contact and the two groups that a fresh server starts with; the counts further
  // down build on them.
  Refetch();
  ASSERT_EQ(g_Contacts.Count(), 1);
  EXPECT_EQ(g_Contacts.Nick(0), "Ann");
  EXPECT_EQ(g_Contacts.BuddyAcc(0), "1002");
  ASSERT_EQ(g_Groups.Count(), 2);
  EXPECT_EQ(g_Groups.Name(0), "Friends");
  EXPECT_EQ(g_Groups.Name(1), "Work");

  // A name with a blank, a full stop and a byte above 127 survives the form encoding.
  const std::string nick = "Caf\xe9 B. Jones";
  // In the nick above, the blank after \xe9 also ends the escape: a B directly behind it would be
  // taken as another hex digit.
  EXPECT_EQ(RequestAddContact(who, nick, "1003", "Work", "555 0102", "", "+44 20", "3"),
            ADD_CONTACT_DONE);
  // Account 1003 was added just before, so it now exists. 4242 is unknown to the server, and the
  // comma in "Bad,Nick" is the separator of the list format.
  EXPECT_EQ(RequestAddContact(who, "Again", "1003", "Work", "", "", "", "0"), ADD_CONTACT_EXISTS);
  EXPECT_EQ(RequestAddContact(who, "Nobody", "4242", "Work", "", "", "", "0"), ADD_CONTACT_BAD_ACCOUNT);
  EXPECT_EQ(RequestAddContact(who, "Bad,Nick", "1002", "Work", "", "", "", "0"), ADD_CONTACT_REFUSED);
  Refetch();
  int added = ContactIndex(nick);
  ASSERT_GE(added, 0);
  EXPECT_EQ(g_Contacts.Pstn1(added), "555 0102");
  EXPECT_EQ(g_Contacts.Pstn3(added), "+44 20");
  EXPECT_EQ(g_Contacts.DefTel(added), "3");

  // This changes only the local store, from which the request takes its values. Refetch then
  // empties the store, so "Cy" can only have come back from the server.
  g_Contacts.Update(added, "Cy", "1003", "Friends", "1", "2", "3", "2");
  EXPECT_TRUE(RequestUpdateContact(who, g_Contacts, added));
  Refetch();
  int updated = ContactIndex("Cy");
  ASSERT_GE(updated, 0);
  EXPECT_EQ(g_Contacts.GroupName(updated), "Friends");
  EXPECT_EQ(g_Contacts.Pstn2(updated), "2");

  EXPECT_TRUE(RequestAddGroup(who, "Family"));
  EXPECT_FALSE(RequestAddGroup(who, "Family"));  // the server refuses a second one
  EXPECT_TRUE(RequestRenameGroup(who, "Kin", "Family"));
  EXPECT_FALSE(RequestRenameGroup(who, "Other", "Missing"));
  Refetch();
  ASSERT_EQ(g_Groups.Count(), 3);
  EXPECT_EQ(g_Groups.Name(2), "Kin");
  // The index comes from the Refetch just above, where Kin followed the two original groups.
  EXPECT_TRUE(RequestDeleteGroup(who, g_Groups, 2));

  // The index was found before the last Refetch and still fits, because only groups changed on the
  // server in between.
  EXPECT_TRUE(RequestDeleteContact(who, g_Contacts, updated));
  EXPECT_FALSE(RequestDeleteContact(who, g_Contacts, updated));  // gone already
  Refetch();
  EXPECT_EQ(g_Contacts.Count(), 1);
  EXPECT_EQ(g_Groups.Count(), 2);
}

TEST_F(WebServiceWineTest, CallRecordReachesTheCallLogPage) {
  std::time_t answered = std::time(nullptr) - 90;
  PrepareCallRecord(who, answered, "555 0199");
  RecordingLabels labels;
  RefreshBalance(labels, who, 0);
  EXPECT_FALSE(IsCallRecordPending());

  // The page is read back from the server, so finding the number proves that the record arrived
  // and was stored, not merely that it was sent.
  std::string page =
      FetchPage(CallLogAddress(server.Base() + "user_calllog.php?accnumber=", "1001"));
  EXPECT_NE(page.find("<td>555 0199</td>"), std::string::npos) << page;
  // A second record in the same run goes out too.
  PrepareCallRecord(who, answered + 10, "555 0200");
  RefreshBalance(labels, who, 0);
  page = FetchPage(CallLogAddress(server.Base() + "user_calllog.php?accnumber=", "1001"));
  EXPECT_NE(page.find("<td>555 0200</td>"), std::string::npos) << page;
}

// Data that arrives in parts must be joined before it is judged or parsed. Stopping after the
// first part could shorten the balance or lose the contact's last field.
TEST_F(WebServiceWineTest, ReplyInPiecesIsReadWhole) {
  SetFault("pieces");
  RecordingLabels labels;
  RefreshBalance(labels, who, 0);
  EXPECT_EQ(labels.balance, "12.50");
  ASSERT_TRUE(FetchContacts(who, g_Contacts));
  ASSERT_EQ(g_Contacts.Count(), 1);
  EXPECT_EQ(g_Contacts.UsrConId(0), "1");
  EXPECT_TRUE(RequestAccountCheck(who, "88"));
}

TEST_F(WebServiceWineTest, ErrorPageIsNoReply) {
  SetFault("error");
  EXPECT_FALSE(RequestAccountCheck(who, "88"));
  RecordingLabels labels;
  RefreshBalance(labels, who, 0);
  EXPECT_EQ(labels.balance, "unchanged");
  EXPECT_FALSE(FetchContacts(who, g_Contacts));
  EXPECT_FALSE(FetchGroups(who, g_Groups));
  // The result must be "no reply" and not a refusal, since the error page is not an answer from
  // the service.
  EXPECT_EQ(RequestAddContact(who, "N", "1003", "Work", "", "", "", "0"), ADD_CONTACT_NO_REPLY);
  // A short reply counts as done unless it starts with 0, so an error page judged by its text
  // would pass for success.
  EXPECT_FALSE(RequestAddGroup(who, "G"));
  EXPECT_EQ(g_Contacts.Count(), 0);
}

TEST_F(WebServiceWineTest, OverlongReplyIsCutAtEachLimit) {
  SetFault("long");
  RecordingLabels labels;
  RefreshBalance(labels, who, 0);
  // Five bytes of balance and eleven of padding make up the limit of 16.
  EXPECT_EQ(labels.balance, "12.50###########");
  EXPECT_TRUE(RequestAccountCheck(who, "88"));
  ASSERT_TRUE(FetchContacts(who, g_Contacts));
  // The padding adds no entries: the counts are the same as for a normal reply.
  EXPECT_EQ(g_Contacts.Count(), 1);
  ASSERT_TRUE(FetchGroups(who, g_Groups));
  EXPECT_EQ(g_Groups.Count(), 2);
}

TEST_F(WebServiceWineTest, SilentServerIsWaitedFor) {
  // The server stays quiet for three seconds and then answers, which must not be mistaken for a
  // failure.
  SetFault("silent", 3);
  EXPECT_TRUE(RequestAccountCheck(who, "88"));
  ASSERT_TRUE(FetchGroups(who, g_Groups));
  EXPECT_EQ(g_Groups.Count(), 2);
}

// The account's addresses and the service's replies stay out of the user's cache.
TEST_F(WebServiceWineTest, NothingIsWrittenToTheCache) {
  // The prefix's cache outlives the run: what an earlier server on this port left goes.
  for (const std::string& url : CachedUrls(server.Base()))
    DeleteUrlCacheEntryA(url.c_str());
  SetFault("cacheable");
  EXPECT_TRUE(RequestAccountCheck(who, "88"));
  RecordingLabels labels;
  RefreshBalance(labels, who, 0);
  EXPECT_EQ(labels.balance, "12.50");
  ASSERT_TRUE(FetchContacts(who, g_Contacts));
  // Comparing with an empty list, instead of checking a flag, makes a failure print the addresses
  // that were cached.
  EXPECT_EQ(CachedUrls(server.Base()), std::vector<std::string>());
}

// A server that takes the request and never answers is given up within the time-outs;
// the request counts as not sent. The bound here only keeps a frozen request from holding
// the test for good: it is far above the time-outs.
TEST_F(WebServiceWineTest, StalledServerIsGivenUp) {
  constexpr DWORD kFrozenMs = 150000;
  // The silence of 900 seconds is longer than the 150 the test waits, so an answer from the server
  // cannot be what ends the request.
  SetFault("silent", 900);
  // Both flags start as true, the opposite of what is expected, so the request has to write them.
  // The event is manual-reset and starts unsignalled.
  struct Request {
    WebAccount who;
    bool sent = true;
    bool accepted = true;
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  };
  // Left to the thread should the request never end.
  auto* request = new Request;
  request->who = who;
  ASSERT_NE(request->done, nullptr);
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* r = static_cast<Request*>(p);
        // The results are written before the event is set, so the waiting test reads finished
        // values.
        r->accepted = RequestAccountCheck(r->who, "88", &r->sent);
        SetEvent(r->done);
        return 0;
      },
      request, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // Closing the handle does not end the thread; its completion is reported through the event.
  CloseHandle(thread);
  ASSERT_EQ(WaitForSingleObject(request->done, kFrozenMs), WAIT_OBJECT_0)
      << "the request still waits for the stalled server";
  EXPECT_FALSE(request->sent);
  EXPECT_FALSE(request->accepted);
  // Setting the event was the thread's last use of the request, so it can be released here. If the
  // wait fails, the ASSERT returns earlier and the request stays allocated for the thread.
  CloseHandle(request->done);
  delete request;
}

TEST_F(WebServiceWineTest, NoServerIsNoReply) {
  // The account keeps the old address, whose port now refuses connections. TearDown's own Stop
  // then finds nothing running and returns true.
  ASSERT_TRUE(server.Stop()) << "the web server did not end";
  EXPECT_FALSE(RequestAccountCheck(who, "88"));
  EXPECT_FALSE(FetchContacts(who, g_Contacts));
  EXPECT_FALSE(RequestDeleteGroup(who, g_Groups, 0));
  EXPECT_EQ(RequestAddContact(who, "N", "1003", "Work", "", "", "", "0"), ADD_CONTACT_NO_REPLY);
  PrepareCallRecord(who, std::time(nullptr), "1");
  RecordingLabels labels;
  RefreshBalance(labels, who, 0);
  EXPECT_EQ(labels.balance, "unchanged");
  // The record is dropped after the failed attempt, just as with the fake transport.
  EXPECT_FALSE(IsCallRecordPending());
}

}  // namespace
