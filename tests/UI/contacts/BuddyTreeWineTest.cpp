// The buddy tree of the real dialer against the test servers: what it shows, its popup menu,
// calls from it, deletes and a failed fetch.
#include "BuddyFixture.h"

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <tuple>

namespace {

using namespace buddy_driver;
using namespace dialer_session;
using namespace ui_driver;

constexpr char kSuite[] = "BuddyTree";

// The server's calls to a number (to any with none given), by id.
std::set<std::string> CallsTo(const char* number) {
  std::set<std::string> ids;
  std::string calls = StatusField(ServerControl("status"), "calls") + ",";
  for (size_t at = 0, comma; (comma = calls.find(',', at)) != std::string::npos; at = comma + 1) {
    std::string entry = calls.substr(at, comma - at);  // id:dir:number:state
    size_t c1 = entry.find(':'), c2 = entry.find(':', c1 + 1), c3 = entry.find(':', c2 + 1);
    if (c3 != std::string::npos && (!number || entry.substr(c2 + 1, c3 - c2 - 1) == number))
      ids.insert(entry.substr(0, c1));
  }
  return ids;
}

class BuddyTreeTest : public BuddyFixture {
 protected:
  // The recent list's rows, read in its dialog opened from the menu and closed again.
  int RecentRows() {
    HWND popup = DropMainMenu();
    if (!popup || !PressKey(nullptr, 'R'))
      throw ReadError("the menu did not open the recent list");
    HWND dialog = Dialog("Recent List");
    if (!dialog)
      throw ReadError("no recent list");
    std::optional<LRESULT> rows = Send(FindControl(dialog, IDC_RECENT_LIST), LVM_GETITEMCOUNT);
    if (!rows || !Click(FindControl(dialog, IDOK)) || !WaitGone(dialog))
      throw ReadError("the recent list did not answer or close");
    return static_cast<int>(*rows);
  }
};

// Groups in service order, each contact under the last group of its exact name or else the
// first; values and images name the store entries; the popup offers what each item allows.
TEST_F(BuddyTreeTest, ShowsContactsUnderTheirGroupsAndOffersTheirCommands) {
  ASSERT_NO_FATAL_FAILURE(StartSignedIn(
      "tree", {"Friends", "Work", "work", "Work"},
      {"Ann,1002,Work,600,,,1", "Bo,1003,work,,,,0", "Cy,,Nowhere,,,,0", "Di,,WORK,,,,0"}));
  EXPECT_EQ(Shape(), "Friends[Cy,Di] Work[] work[Bo] Work[Ann]");
  const std::vector<std::pair<std::string, long>> values = {
      {"Friends", 10000}, {"Cy", 3}, {"Di", 4},       {"Work", 10001},
      {"work", 10002},    {"Bo", 2}, {"Work", 10003}, {"Ann", 1}};
  std::vector<TreeItem> items = Items();
  ASSERT_EQ(items.size(), values.size());
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i].text);
    EXPECT_EQ(items[i].text, values[i].first);
    EXPECT_EQ(items[i].value, values[i].second);
    const bool group = items[i].level == 0;
    EXPECT_EQ(items[i].image, group ? 0 : 2);
    EXPECT_EQ(items[i].selectedImage, group ? 1 : 3);
  }

  HWND popup = RightClickItem("Ann");
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(FindItem(Items(), "Ann")->selected);
  HMENU menu = PopupMenu(popup);
  for (UINT id : {32772u, 32769u, 32773u, 32770u, 32771u})
    EXPECT_NE(MenuItemState(popup, menu, id), -1) << id;
  EXPECT_EQ(MenuItemState(popup, menu, 32774), -1) << "Add Group on a contact";
  SaveScreenshot(CaptureWindow(dialer_.Main()), kSuite, "tree-contact-menu");
  PressKey(nullptr, VK_ESCAPE);

  popup = RightClickItem("work");
  ASSERT_NE(popup, nullptr);
  menu = PopupMenu(popup);
  for (UINT id : {32774u, 32773u, 32770u, 32771u})
    EXPECT_NE(MenuItemState(popup, menu, id), -1) << id;
  for (UINT id : {32772u, 32769u})
    EXPECT_EQ(MenuItemState(popup, menu, id), -1) << id << " on a group";
  SaveScreenshot(CaptureWindow(dialer_.Main()), kSuite, "tree-group-menu");
  PressKey(nullptr, VK_ESCAPE);
  // At once again at the same place: the press comes as a double-click, and still brings
  // the menu.
  popup = RightClickItem("work");
  ASSERT_NE(popup, nullptr) << "no menu for a quick second right-click";
  PressKey(nullptr, VK_ESCAPE);
  ASSERT_TRUE(WaitUntil([&] { return FindTopWindow(Pid(), nullptr, "#32768") == nullptr; }));
  SaveScreenshot(CaptureWindow(dialer_.Main()), kSuite, "tree-selection");

  // Empty space: the selection goes, and no menu comes.
  EXPECT_EQ(RightClickItem("", 2000), nullptr);
  for (const TreeItem& item : Items())
    EXPECT_FALSE(item.selected) << item.text;
}

// Call dials the default number without its international prefix, "~" and separators;
// Connect dials the account as stored. Neither covers a call that is up.
TEST_F(BuddyTreeTest, CallAndConnectDialWhatTheServiceListsCleaned) {
  ASSERT_NO_FATAL_FAILURE(StartSignedIn(
      "calls", {"G"},
      {"Intl,,G,011600,,,1", "Zero,,G,,00601,,2", "Single,,G,,,0600,3", "Spaced,,G,(600) ,,,1",
       "None,,G,555,,,0", "Acc,600,G,,,,0", "AccZero,00600,G,,,,0", "NoAcc,,G,5,,,1"}));
  struct Case {
    const char* contact;
    int entry;
    const char* number;
  };
  const Case cases[] = {{"Intl", contact_menu::kCall, "600"},
                        {"Zero", contact_menu::kCall, "601"},
                        {"Single", contact_menu::kCall, "0600"},
                        {"Spaced", contact_menu::kCall, "600"},
                        {"Acc", contact_menu::kConnect, "600"},
                        // The server knows no such number, but it is the one dialled.
                        {"AccZero", contact_menu::kConnect, "00600"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contact);
    std::set<std::string> before = CallsTo(c.number);
    ASSERT_TRUE(Command(c.contact, c.entry));
    std::string id;
    ASSERT_TRUE(WaitUntil([&] {
      for (const std::string& call : CallsTo(c.number))
        if (!before.count(call))
          id = call;
      return !id.empty();
    }));
    EXPECT_EQ(Text(dialer_.Item(IDC_NUMBER)), c.number);
    if (std::string(c.contact) == "Intl") {
      // A call that is up is not covered by another: the window's guard leaves the field,
      // the status and the recent list alone (the engine's one slot would refuse a second
      // call to the server anyway).
      ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));
      const int recent = RecentRows();
      const std::set<std::string> calls600 = CallsTo("600"), calls601 = CallsTo("601");
      for (auto [contact, entry] : {std::make_pair("Zero", contact_menu::kCall),
                                    std::make_pair("Acc", contact_menu::kConnect)}) {
        SCOPED_TRACE(contact);
        ASSERT_TRUE(Command(contact, entry));
        ASSERT_TRUE(Settle());
        EXPECT_EQ(Text(dialer_.Item(IDC_NUMBER)), "600");
        EXPECT_EQ(Text(dialer_.Item(IDC_STATUS)), "Call Accepted");
        EXPECT_EQ(CallsTo("600"), calls600);
        EXPECT_EQ(CallsTo("601"), calls601);
        EXPECT_EQ(RecentRows(), recent);
      }
      SaveScreenshot(CaptureWindow(dialer_.Main()), kSuite, "call-from-tree");
    }
    Click(dialer_.Item(IDC_CLEAR));
    EXPECT_TRUE(dialer_.WaitIdle());
  }

  for (auto [contact, entry, text] :
       {std::make_tuple("None", contact_menu::kCall, "No default number found for this contact."),
        std::make_tuple("NoAcc", contact_menu::kConnect,
                        "No account number found for this contact.")}) {
    SCOPED_TRACE(contact);
    ASSERT_TRUE(Command(contact, entry));
    Box box = Answer();
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.text, text);
    EXPECT_TRUE(Enabled(dialer_.Item(IDC_DIAL)));
  }
}

// A number with letters, or with what would reach into the dial string's server part, is
// not dialled in part: no call, and the user is told whose number it is.
TEST_F(BuddyTreeTest, CallRefusesANumberItCannotDialAsStored) {
  ASSERT_NO_FATAL_FAILURE(StartSignedIn("undialable", {"G"},
                                        {"Flowers,,G,1-800-FLOWERS,,,1", "Letters,,G,,6A0B0,,2",
                                         "Odd,,G,,,~60~0@other/x,3", "Slash,600/601,G,,,,0"}));
  const struct {
    const char* contact;
    int entry;
    const char* text;
  } cases[] = {
      {"Flowers", contact_menu::kCall,
       "The default number of 'Flowers' cannot be dialled: only digits, \"*\", \"#\" and \"+\" "
       "can be called."},
      {"Letters", contact_menu::kCall,
       "The default number of 'Letters' cannot be dialled: only digits, \"*\", \"#\" and \"+\" "
       "can be called."},
      {"Odd", contact_menu::kCall,
       "The default number of 'Odd' cannot be dialled: only digits, \"*\", \"#\" and \"+\" can "
       "be called."},
      {"Slash", contact_menu::kConnect,
       "The account number of 'Slash' cannot be dialled: it holds \":\", \"@\" or \"/\"."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contact);
    std::set<std::string> before = CallsTo(nullptr);
    ASSERT_TRUE(Command(c.contact, c.entry));
    Box box = Answer();
    EXPECT_EQ(box.caption, "Cannot call");
    EXPECT_EQ(box.text, c.text);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(CallsTo(nullptr), before);
    EXPECT_EQ(Text(dialer_.Item(IDC_NUMBER)), "");
    EXPECT_TRUE(Enabled(dialer_.Item(IDC_DIAL)));
  }
}

// Deleting asks first; the tree then shows what the service holds. Without groups the tree
// shows "Friends", which the service is never told of; a fetch that fails says so.
TEST_F(BuddyTreeTest, DeletesRefetchAndAFailedFetchSaysSo) {
  ASSERT_NO_FATAL_FAILURE(StartSignedIn("delete", {"Solo", "Other"},
                                        {"Ann,,Solo,1,,,1", "Bo,,Other,1,,,1", "Cy,,Other,1,,,1"}));
  ASSERT_EQ(Shape(), "Solo[Ann] Other[Bo,Cy]");
  Requests(Base(), true);

  ASSERT_TRUE(Command("Bo", contact_menu::kDelete));
  Box box = Answer(IDNO);
  EXPECT_EQ(box.caption, "Confirm Deletion");
  EXPECT_EQ(box.text, "Are you sure you want to delete 'Bo' from your buddy list?");
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Requests(Base()).empty());

  ASSERT_TRUE(Command("Bo", contact_menu::kDelete));
  Answer(IDYES);
  EXPECT_TRUE(WaitShape("Solo[Ann] Other[Cy]"));

  ASSERT_TRUE(Command("Other", group_menu::kDelete));
  box = Answer(IDYES);
  EXPECT_EQ(box.text, "Deleting 'Other' group would delete all buddies in the group.\n"
                      "Do you want to continue?");
  EXPECT_TRUE(WaitShape("Solo[Ann]"));
  ASSERT_TRUE(Command("Solo", group_menu::kDelete));
  Answer(IDYES);
  EXPECT_TRUE(WaitShape("Friends[]"));
  for (const std::string& r : Requests(Base()))
    EXPECT_EQ(r.find("addgro"), std::string::npos) << r;
  EXPECT_EQ(Dump(Base()), std::vector<std::string>{});

  ASSERT_TRUE(SetLists(Base(), {"Solo"}, {"Ann,,Solo,1,,,1", "Bo,,Solo,1,,,1"}));
  // A refresh by a rename that changes nothing on the service would not fetch: delete one.
  ASSERT_TRUE(Command("Friends", group_menu::kDelete));
  Answer(IDYES);
  Answer();  // the service has no such group
  EXPECT_TRUE(WaitShape("Solo[Ann,Bo]"));

  // The service gone: the delete fails, and so does the fetch after it.
  ASSERT_TRUE(Fault(Base(), "gone"));
  ASSERT_TRUE(Command("Bo", contact_menu::kDelete));
  Answer(IDYES);
  box = Answer();
  EXPECT_EQ(box.caption, "Error");
  EXPECT_EQ(box.text, "Error while deleting a contact!");
  box = Answer();
  EXPECT_EQ(box.caption, "Warning");
  EXPECT_EQ(box.text, "Failed to access the Web Server while intializing the buddy list");
  EXPECT_TRUE(WaitShape("Buddy list not available[]"));
  // A fixed "no image": a callback image would ask the main window, which never answers.
  const TreeItem* notice = FindItem(Items(), "Buddy list not available");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->image, I_IMAGENONE);
  EXPECT_EQ(notice->selectedImage, I_IMAGENONE);
  SaveScreenshot(CaptureWindow(dialer_.Main()), kSuite, "fetch-failed");
  EXPECT_EQ(RightClickItem("Buddy list not available", 2000), nullptr);
  ASSERT_TRUE(Fault(Base(), "none"));
}

// Figures, not a check: the tree of 50 contacts in 50 groups (short names: the list
// replies are read up to 1000 and 500 bytes).
TEST_F(BuddyTreeTest, FiftyContactsInFiftyGroups) {
  std::vector<std::string> groups, contacts;
  for (int i = 0; i < 50; ++i) {
    groups.push_back("G" + std::to_string(i));
    contacts.push_back("C" + std::to_string(i) + ",,G" + std::to_string(49 - i) + ",5,,,1");
  }
  ASSERT_NO_FATAL_FAILURE(StartSignedIn("fifty", groups, contacts));
  ASSERT_TRUE(WaitUntil([&] { return Items().size() == 100; }));
  // A delete refetches both lists and rebuilds all items: timed from the confirmation gone
  // to the tree holding them again, against the same three requests alone.
  ASSERT_TRUE(Command("C49", contact_menu::kDelete));  // under the first group, in sight
  Answer(IDYES);
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([&] { return Send(Tree(), TVM_GETCOUNT) == 99; }));
  CaptureClient(Tree());
  double refresh = std::chrono::duration<double, std::milli>(
                       std::chrono::steady_clock::now() - start).count();
  start = std::chrono::steady_clock::now();
  for (const char* op : {"del&usrconid=0", "get", "getgro"})
    HttpGet(Base() + "contact_phone.php?acc=1001&con=" + op);
  double requests = std::chrono::duration<double, std::milli>(
                        std::chrono::steady_clock::now() - start).count();
  // Under Wine the private bytes are read as the commit charge.
  PROCESS_MEMORY_COUNTERS memory = {};
  GetProcessMemoryInfo(dialer_.Program().Handle(), &memory, sizeof memory);
  std::printf("[figures] 50 contacts in 50 groups: refresh after a delete %.0f ms (the same "
              "three requests alone %.0f ms); dialer commit %.1f MiB, working set %.1f MiB\n",
              refresh, requests, memory.PagefileUsage / (1024.0 * 1024.0),
              memory.WorkingSetSize / (1024.0 * 1024.0));
  SaveScreenshot(CaptureWindow(dialer_.Main()), kSuite, "fifty-groups");
}

}  // namespace
