/*
 * Runs the web-service operations against a fake transport that records the addresses and read
 * sizes and can be told to fail at a chosen stage. Each test sets the fake's reply or fault, calls
 * an operation, then checks its result together with what was sent, printed or stored. Contacts,
 * groups and the pending call record live in globals, which the fixture resets around each test.
 * Call records take two steps: they are prepared first and go out later, either with a balance
 * refresh or by an explicit send.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

#include "BalanceRefresh.h"
#include "CallRecord.h"
#include "ContactStore.h"
#include "FakeHttpTransport.h"
#include "GroupStore.h"
#include "WebService.h"

namespace {

// The base ends in a slash because the script name is appended to it directly.
const WebAccount kWho{"http://ws/", "1001"};

// The globals outlive a test, so they are emptied both before and after it. The member order
// matters too: http is constructed before scoped takes its address, and is destroyed after it.
class WebServiceTest : public ::testing::Test {
 protected:
  WebServiceTest() : scoped(&http) {
    g_Contacts.Clear();
    g_Groups.Clear();
    g_CallRecordForm = openutils::WebForm();
  }
  ~WebServiceTest() override {
    g_Contacts.Clear();
    g_Groups.Clear();
    g_CallRecordForm = openutils::WebForm();
  }

  FakeHttpTransport http;
  ScopedTransport scoped;
};

// One operation with the exact query it must send. The limit is compared with the first read size
// that the fake recorded.
struct WireCase {
  const char* name;
  std::function<void()> run;
  const char* query;  // after the base
  unsigned limit;     // the size of the one read that a short reply needs
};

TEST_F(WebServiceTest, EachOperationSendsItsVariablesInWireOrderAndReadsUpToItsLimit) {
  // The blanks in these values show the encoding on the wire: "0044 1" goes out as 0044+1. The
  // second group has index 1, which the delgroup case deletes.
  g_Contacts.Add("Ann Lee", "55", "Friends", "111", "", "0044 1", "3", "17");
  g_Groups.Add("Work");
  g_Groups.Add("Old Friends");
  char balance[kBalanceReplyLimit + 1];
  // Empty values are still sent, as in "pstn2=", and a full stop becomes %2e with a lower-case
  // digit. The rename call takes the new name first and the old one second, while the wire carries
  // the old one as groupname and the new one as upgroupname.
  const WireCase cases[] = {
      {"check", [] { RequestAccountCheck({"http://ws/", "10 01"}, "88"); },
       "contact.php?con=checkres&acc=10+01&resid=88", 1},
      {"balance", [&] { RequestBalance(kWho, balance, 0); }, "contact.php?con=getbalance&acc=1001", 16},
      {"contacts", [] { FetchContacts(kWho, g_Contacts); }, "contact_phone.php?con=get&acc=1001", 1000},
      {"groups", [] { FetchGroups(kWho, g_Groups); }, "contact_phone.php?con=getgro&acc=1001", 500},
      {"add", [] { RequestAddContact(kWho, "Bo", "56", "Work", "1", "2", "3", "2"); },
       "contact_phone.php?con=add&acc=1001&groupname=Work&buddyacc=56&nick=Bo&pstn1=1&pstn2=2"
       "&pstn3=3&deftel=2",
       20},
      {"update", [] { RequestUpdateContact(kWho, g_Contacts, 0); },
       "contact_phone.php?con=upd&acc=1001&groupname=Friends&buddyacc=55&nick=Ann+Lee&pstn1=111"
       "&pstn2=&pstn3=0044+1&deftel=3&usrconid=17",
       20},
      {"delete", [] { RequestDeleteContact(kWho, g_Contacts, 0); }, "contact_phone.php?con=del&acc=1001&usrconid=17",
       20},
      {"addgroup", [] { RequestAddGroup(kWho, "New.Group"); },
       "contact_phone.php?con=addgro&acc=1001&groupname=New%2eGroup", 20},
      {"rename", [] { RequestRenameGroup(kWho, "Newer", "Old Friends"); },
       "contact_phone.php?con=updgro&acc=1001&groupname=Old+Friends&upgroupname=Newer", 20},
      {"delgroup", [] { RequestDeleteGroup(kWho, g_Groups, 1); },
       "contact_phone.php?con=delgro&acc=1001&groupname=Old+Friends", 20},
  };
  for (const WireCase& c : cases) {
    // Both logs are emptied for each case, so entry 0 belongs to the operation just run.
    http.urls.clear();
    http.readSizes.clear();
    // 1200 bytes exceed the largest limit in the table, 1000, so the reply is never the shorter of
    // the two.
    http.Reply(std::string(1200, '1'));
    c.run();
    ASSERT_EQ(http.urls.size(), 1u) << c.name;
    EXPECT_EQ(http.urls[0], std::string("http://ws/") + c.query) << c.name;
    ASSERT_FALSE(http.readSizes.empty()) << c.name;
    EXPECT_EQ(http.readSizes[0], c.limit) << c.name;
    // A handle left open by one operation would show up here under its name.
    EXPECT_EQ(http.openHandles, 0) << c.name;
  }
}

// An empty reply is a success without a message. A failed open and a failed read print the same
// line, whereas a "0" that did arrive prints a different one.
TEST_F(WebServiceTest, ShortRequestsTellRefusalAndSilenceApart) {
  const struct {
    bool urlOpens;
    bool readFails;
    const char* reply;
    bool result;
    const char* line;
  } cases[] = {
      {true, false, "1", true, ""},
      {true, false, "", true, ""},
      {true, false, "0", false, "Error updating the server\n"},
      {false, false, "1", false, "No response from server\n"},
      {true, true, "1", false, "No response from server\n"},
  };
  for (const auto& c : cases) {
    http.urlOpens = c.urlOpens;
    http.readFails = c.readFails;
    http.Reply(c.reply);
    ::testing::internal::CaptureStdout();
    // Only the request runs while the output is captured. The two progress lines are expected in
    // every case, even when the address cannot be opened.
    bool result = RequestAddGroup(kWho, "G");
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, c.result) << c.reply;
    EXPECT_EQ(out, std::string("Contacting http://ws/...\nSending request...\n") + c.line)
        << c.reply;
  }
}

// The last case has a reply of "1" ready, yet the failed open must win and give
// ADD_CONTACT_NO_REPLY.
TEST_F(WebServiceTest, AddContactResults) {
  const struct {
    bool urlOpens;
    const char* reply;
    AddContactResult result;
  } cases[] = {
      {true, "1", ADD_CONTACT_DONE},        {true, "0", ADD_CONTACT_REFUSED},
      {true, "2", ADD_CONTACT_BAD_ACCOUNT}, {true, "3", ADD_CONTACT_EXISTS},
      {false, "1", ADD_CONTACT_NO_REPLY},
  };
  for (const auto& c : cases) {
    http.urlOpens = c.urlOpens;
    http.Reply(c.reply);
    EXPECT_EQ(RequestAddContact(kWho, "N", "5", "G", "", "", "", "0"), c.result) << c.reply;
  }
}

TEST_F(WebServiceTest, AccountCheckNeedsALeadingOneInTheReply) {
  http.Reply("1");
  EXPECT_TRUE(RequestAccountCheck(kWho, "88"));
  http.Reply("0");
  EXPECT_FALSE(RequestAccountCheck(kWho, "88"));
  // The body starts with 1, so the status alone must cause the refusal.
  http.status = 404;
  http.Reply("1 Not Found");
  EXPECT_FALSE(RequestAccountCheck(kWho, "88"));
  // The status goes back to 200 so that the failing read is the only reason left; the waiting
  // reply would otherwise be accepted.
  http.status = 200;
  http.readFails = true;
  EXPECT_FALSE(RequestAccountCheck(kWho, "88"));
}

// The sign-in tells a request that never left apart from one that was refused.
TEST_F(WebServiceTest, AccountCheckSaysWhetherTheRequestWentOut) {
  // A failed read still counts as sent, because the request had gone out by then. Only the failed
  // open reports false.
  struct {
    bool urlOpens, readFails;
    const char* reply;
    bool accepted, sent;
  } cases[] = {
      {true, false, "1", true, true},
      {true, false, "0", false, true},
      {true, true, "1", false, true},
      {false, false, "1", false, false},
  };
  for (const auto& c : cases) {
    http.urlOpens = c.urlOpens;
    http.readFails = c.readFails;
    http.Reply(c.reply);
    // Starts as the opposite of the expected value, so a call that never writes to it fails the
    // test.
    bool sent = !c.sent;
    EXPECT_EQ(RequestAccountCheck(kWho, "88", &sent), c.accepted) << c.reply;
    EXPECT_EQ(sent, c.sent) << c.urlOpens;
  }
}

TEST_F(WebServiceTest, ListFetchesAppendToTheStores) {
  // The contact already present stays at index 0. Of the three received, the one without a nick is
  // skipped, so Ann lands at 1 and Cy at 2, three in all.
  g_Contacts.Add("Kept", "1", "G", "", "", "", "0", "1");
  http.Reply("1|Ann,55,Friends,111,,,1,17|,56,Work,,,,0,18|Cy,57,Work,,,333,3,19;");
  EXPECT_TRUE(FetchContacts(kWho, g_Contacts));
  ASSERT_EQ(g_Contacts.Count(), 3);
  EXPECT_EQ(g_Contacts.Nick(1), "Ann");
  EXPECT_EQ(g_Contacts.UsrConId(2), "19");

  http.Reply("1|Friends,Work;");
  EXPECT_TRUE(FetchGroups(kWho, g_Groups));
  ASSERT_EQ(g_Groups.Count(), 2);
  EXPECT_EQ(g_Groups.Name(1), "Work");

  // A refusal parses nothing but is no failure.
  http.Reply("0");
  EXPECT_TRUE(FetchContacts(kWho, g_Contacts));
  EXPECT_TRUE(FetchGroups(kWho, g_Groups));
  EXPECT_EQ(g_Contacts.Count(), 3);
  EXPECT_EQ(g_Groups.Count(), 2);
}

TEST_F(WebServiceTest, ListOfFiftyTwoContactsStoresFifty) {
  std::string reply = "1|";
  for (int i = 0; i < 52; ++i)
    reply += "c" + std::to_string(i) + ",1,G,,,,0," + std::to_string(i) + "|";
  // The last "|" becomes ";" to close the list; otherwise the final cycle would have two
  // separators' worth of doubt removed only by the one before it.
  reply.back() = ';';
  // The reply is 814 bytes long. If it went over the read limit, the cut could lower the count and
  // hide the store's own limit of 50.
  ASSERT_LE(reply.size(), kContactListReplyLimit);
  http.Reply(reply);
  // The fetch still succeeds although two contacts found no room. The first fifty are kept in
  // order, so the last index holds c49.
  EXPECT_TRUE(FetchContacts(kWho, g_Contacts));
  EXPECT_EQ(g_Contacts.Count(), 50);
  EXPECT_EQ(g_Contacts.Nick(49), "c49");
}

// The two fetches differ in what they print: without a reply the contact fetch stays silent after
// the progress lines, while the group fetch adds a message.
TEST_F(WebServiceTest, ListFetchFailures) {
  http.urlOpens = false;
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(FetchContacts(kWho, g_Contacts));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Contacting http://ws/...\nSending request...\n");
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(FetchGroups(kWho, g_Groups));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Contacting http://ws/...\nSending request...\nNo response from server\n");
  http.urlOpens = true;
  http.readFails = true;
  EXPECT_FALSE(FetchContacts(kWho, g_Contacts));
  EXPECT_FALSE(FetchGroups(kWho, g_Groups));
  EXPECT_EQ(g_Contacts.Count(), 0);
}

TEST_F(WebServiceTest, NoSessionIsNoReplyAndNeverEscapes) {
  http.sessionOpens = false;
  char balance[kBalanceReplyLimit + 1];
  EXPECT_FALSE(RequestAccountCheck(kWho, "88"));
  EXPECT_FALSE(RequestBalance(kWho, balance, 0));
  EXPECT_FALSE(FetchContacts(kWho, g_Contacts));
  EXPECT_FALSE(FetchGroups(kWho, g_Groups));
  EXPECT_EQ(RequestAddContact(kWho, "N", "5", "G", "", "", "", "0"), ADD_CONTACT_NO_REPLY);
  EXPECT_FALSE(RequestDeleteGroup(kWho, g_Groups, 0));
  // With no session the record is given up, not kept for a later attempt.
  PrepareCallRecord(kWho, 1000, "555");
  SendPendingCallRecord();
  EXPECT_FALSE(IsCallRecordPending());
}

class RecordingLabels : public BalanceLabels {
 public:
  void ShowBalance(const char* text) override { balance = text; }
  void ShowCallTime(const char* text) override { callTime = text; }
  void RedrawCallTime() override { ++redraws; }
  // The starting text tells a label that was never set from one that was set to an empty string.
  std::string balance = "unchanged";
  std::string callTime;
  int redraws = 0;
};

TEST_F(WebServiceTest, BalanceRefreshShowsTheFirstSixteenBytes) {
  RecordingLabels labels;
  http.Reply("12.34 USD and a long tail");
  EXPECT_EQ(RefreshBalance(labels, kWho, 0), 1);
  // The sixteenth byte is the blank after "a", which is kept.
  EXPECT_EQ(labels.balance, "12.34 USD and a ");
  EXPECT_EQ(labels.callTime, "00:00");
  EXPECT_EQ(labels.redraws, 1);
}

TEST_F(WebServiceTest, BalanceRefreshKeepsTheLabelWithoutAReply) {
  const std::function<void()> faults[] = {
      [&] { http.connected = false; },    [&] { http.urlOpens = false; },
      [&] { http.readFails = true; },     [&] { http.status = 503; },
      [&] { http.sessionOpens = false; },
  };
  for (const auto& fault : faults) {
    // Assigning in place clears the previous fault while the address held by scoped stays the
    // same. The reply is set before the fault, so a usable "5.00" is there in each case.
    http = FakeHttpTransport();
    http.Reply("5.00");
    fault();
    RecordingLabels labels;
    RefreshBalance(labels, kWho, 0);
    EXPECT_EQ(labels.balance, "unchanged");
    // The call time is reset even when no balance came.
    EXPECT_EQ(labels.callTime, "00:00");
  }
}

std::string QueryOf(const std::string& url) {
  // Without a '?' find gives npos, and npos + 1 wraps to 0, so the whole address is returned.
  return url.substr(url.find('?') + 1);
}

TEST_F(WebServiceTest, CallRecordGoesOutOnceWithItsEndTime) {
  PrepareCallRecord(kWho, 1700000000, "0044 20 7946 0000");
  EXPECT_TRUE(IsCallRecordPending());
  EXPECT_TRUE(http.urls.empty());  // preparing sends nothing

  http.Reply("ok");
  std::time_t before = std::time(nullptr);
  RecordingLabels labels;
  RefreshBalance(labels, kWho, 0);
  // The first address is the balance request and the second the call record.
  ASSERT_EQ(http.urls.size(), 2u);
  EXPECT_EQ(http.urls[1].substr(0, http.urls[1].find('?')), "http://ws/call_r_insert.php");
  std::string query = QueryOf(http.urls[1]);
  // The end time varies from run to run, so it comes after the fixed part and is checked
  // separately. It must lie between the clock readings taken before and after the refresh.
  const std::string head =
      "callduration=0&starttime=1700000000&trigger=d&accnumber=1001"
      "&callednumber=0044+20+7946+0000&resellercost=0&endtime=";
  ASSERT_EQ(query.substr(0, head.size()), head);
  long long endTime = std::atoll(query.c_str() + head.size());
  EXPECT_GE(endTime, static_cast<long long>(before));
  EXPECT_LE(endTime, static_cast<long long>(std::time(nullptr)));
  // The balance read is logged as well, so the record's limit is searched for among all sizes.
  EXPECT_NE(std::find(http.readSizes.begin(), http.readSizes.end(), kCallRecordReplyLimit),
            http.readSizes.end());
  EXPECT_FALSE(IsCallRecordPending());

  RefreshBalance(labels, kWho, 0);
  EXPECT_EQ(http.urls.size(), 3u);  // only the balance this time
}

TEST_F(WebServiceTest, SecondCallRecordOfARunGoesOutToo) {
  RecordingLabels labels;
  PrepareCallRecord(kWho, 1000, "111");
  RefreshBalance(labels, kWho, 0);
  PrepareCallRecord(kWho, 2000, std::string(80, '7').c_str());
  RefreshBalance(labels, kWho, 0);
  // Two refreshes with a record each make four requests: balance, record, balance, record. The
  // second record is therefore at index 3.
  ASSERT_EQ(http.urls.size(), 4u);
  EXPECT_NE(http.urls[3].find("starttime=2000&"), std::string::npos);
  // The called number is cut to its limit.
  EXPECT_NE(http.urls[3].find("callednumber=" + std::string(kMaxCalledNumber, '7') + "&"),
            std::string::npos);
}

// A record that meets a missing connection is discarded, so the later refresh with a working
// connection must not send it.
TEST_F(WebServiceTest, CallRecordWithoutConnectionIsDroppedForGood) {
  RecordingLabels labels;
  PrepareCallRecord(kWho, 1000, "111");
  http.connected = false;
  RefreshBalance(labels, kWho, 0);
  EXPECT_FALSE(IsCallRecordPending());
  http.connected = true;
  RefreshBalance(labels, kWho, 0);
  for (const std::string& url : http.urls)
    EXPECT_EQ(url.find("call_r_insert"), std::string::npos) << url;
}

TEST_F(WebServiceTest, CallRecordPreparedWhileAnotherIsSentStaysWhole) {
  // The call-event thread prepares records while the UI thread sends them.
  http.Reply("1");
  std::atomic<bool> go{false};
  // The thread waits for the flag so that the two loops overlap instead of running one after the
  // other.
  std::thread preparer([&go] {
    while (!go)
      std::this_thread::yield();
    for (int i = 0; i < 5000; ++i)
      PrepareCallRecord(kWho, 1000 + i, "555");
  });
  go = true;
  for (int i = 0; i < 5000; ++i)
    SendPendingCallRecord();
  preparer.join();
  // The last record may have been prepared after the loop's final send. This call, made once the
  // thread has ended, picks it up, so nothing may be pending below.
  SendPendingCallRecord();
  ASSERT_FALSE(http.urls.empty());
  // How many records go out depends on timing, so only the form of each address is checked. A
  // rfind from position 0 that returns 0 means "starts with".
  for (const std::string& url : http.urls) {
    ASSERT_EQ(url.rfind("http://ws/call_r_insert.php?callduration=0&starttime=", 0), 0u) << url;
    ASSERT_NE(url.find("&resellercost=0&endtime="), std::string::npos) << url;
  }
  EXPECT_FALSE(IsCallRecordPending());
}

TEST(CallLogAddressTest, AccountIsFormEncoded) {
  const std::string base = "http://127.0.0.1:7878/user_calllog.php?accnumber=";
  EXPECT_EQ(CallLogAddress(base, "1001"), base + "1001");
  // A raw '&' or '=' in the account would be read as part of the query's structure. They become
  // %26 and %3d, while the base is left as it is.
  EXPECT_EQ(CallLogAddress(base, "10&x=1 2"), base + "10%26x%3d1+2");
}

}  // namespace
