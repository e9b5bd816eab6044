// The contact and group dialogs of the real dialer, typed into as a user does, against the
// web-service test server: after each change the service, the tree and the dialog (which
// shows the store) agree.
#include <algorithm>

#include "BuddyFixture.h"

namespace {

using namespace buddy_driver;
using namespace dialer_session;
using namespace ui_driver;

constexpr char kSuite[] = "ContactDialogs";

bool Holds(const std::vector<std::string>& dump, const std::string& prefix) {
  return std::any_of(dump.begin(), dump.end(),
                     [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

class ContactDialogsTest : public BuddyFixture {
 protected:
  HWND AddContactFromMenu() {
    HWND popup = DropMainMenu();
    EXPECT_NE(popup, nullptr);
    if (!popup || !Choose(popup, kMainMenuAddContact))
      return nullptr;
    return Dialog(kContactTitle);
  }
  // Fills name and account of an open contact dialog and presses OK.
  [[nodiscard]] bool Submit(HWND dialog, const std::string& name, const std::string& account) {
    return TypeInto(dialog, kContactName, name) && TypeInto(dialog, kContactAccount, account) &&
           TypeInto(dialog, kHomeNumber, "555") && ClickButton(dialog, IDOK);
  }
};

// Add with every result of the service; blanks alone refused; the account typed no longer
// than it is sent; the group of the popup's item preselected.
TEST_F(ContactDialogsTest, AddingAContactWithEachServiceResult) {
  ASSERT_NO_FATAL_FAILURE(
      StartSignedIn("add", {"Friends", "Work", "work"}, {"Ann,1002,Work,555,,,1"}));

  ASSERT_TRUE(Command("work", group_menu::kAddContact));
  HWND dialog = Dialog(kContactTitle);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text(FindControl(dialog, kContactGroup)), "work");
  EXPECT_EQ(CheckState(FindControl(dialog, kDefaultHome)), BST_CHECKED);
  ASSERT_TRUE(TypeInto(dialog, kContactName, "   "));
  ASSERT_TRUE(ClickButton(dialog, IDOK));
  Box box = Answer();
  EXPECT_EQ(box.caption, "Information");
  EXPECT_EQ(box.text, "Please enter the Contact Name.");
  ASSERT_TRUE(TypeInto(dialog, kContactName, "Cy"));
  ASSERT_TRUE(TypeInto(dialog, kHomeNumber, "  "));
  ASSERT_TRUE(ClickButton(dialog, IDOK));
  EXPECT_EQ(Answer().text, "Please enter a valid Home Phone Number.");
  // The dialog moves the focus once its message box has returned, after the box is gone.
  EXPECT_TRUE(WaitUntil([&] { return FocusedWindow(dialog) == FindControl(dialog, kHomeNumber); }))
      << "the focus is on " << ClassName(FocusedWindow(dialog));

  // 30 typed, 25 kept; the service knows no such account: the dialog stays for a better one.
  ASSERT_TRUE(TypeInto(dialog, kContactAccount, "100312345678901234567890123456"));
  EXPECT_EQ(Text(FindControl(dialog, kContactAccount)), "1003123456789012345678901");
  ASSERT_TRUE(TypeInto(dialog, kHomeNumber, "555 "));
  SaveScreenshot(CaptureWindow(dialog), kSuite, "contact-dialog-add");
  ASSERT_TRUE(ClickButton(dialog, IDOK));
  box = Answer();
  EXPECT_EQ(box.text, "The account number is invalid, the contact could not be added.");
  EXPECT_NE(Requests(Base()).back().find("buddyacc=1003123456789012345678901&"),
            std::string::npos);
  ASSERT_TRUE(IsWindow(dialog));
  ASSERT_TRUE(TypeInto(dialog, kContactAccount, "1003"));
  ASSERT_TRUE(ClickButton(dialog, IDOK));
  ASSERT_TRUE(WaitGone(dialog));
  EXPECT_TRUE(WaitShape("Friends[] Work[Ann] work[Cy]"));
  EXPECT_TRUE(Holds(Dump(Base()), "contact:Cy,1003,work,555,,,1,"));

  // From the main menu the first group is preselected; the account is a contact already.
  dialog = AddContactFromMenu();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text(FindControl(dialog, kContactGroup)), "Friends");
  ASSERT_TRUE(Submit(dialog, "Again", "1003"));
  EXPECT_EQ(Answer().text,
            "A contact with the same account number already exist, the contact could not be "
            "added.");
  ASSERT_TRUE(IsWindow(dialog));
  ASSERT_TRUE(ClickButton(dialog, IDCANCEL));
  ASSERT_TRUE(WaitGone(dialog));

  // Refused, or no reply (the service gone): the dialog closes and nothing changes.
  for (bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "refused" : "no reply");
    if (refused) {
      ASSERT_TRUE(Fault(Base(), "reply", "add", "0"));
    } else {
      ASSERT_TRUE(Fault(Base(), "gone"));
    }
    dialog = AddContactFromMenu();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Submit(dialog, "Dee", "1002"));
    box = Answer();
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.text, refused ? "Error while adding the new contact."
                                : "Could not connect to server, the contact could not be added.");
    EXPECT_TRUE(WaitGone(dialog));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Shape(), "Friends[] Work[Ann] work[Cy]");
    ASSERT_TRUE(Fault(Base(), "none"));
    EXPECT_FALSE(Holds(Dump(Base()), "contact:Dee"));
  }
}

// An unchanged edit keeps the contact in its own group of "Work" and "work"; an update the
// service refuses leaves the store as the service holds it.
TEST_F(ContactDialogsTest, EditingAContact) {
  ASSERT_NO_FATAL_FAILURE(StartSignedIn("edit", {"work", "Work"}, {"Ann,1002,Work,555,,777,3"}));
  ASSERT_EQ(Shape(), "work[] Work[Ann]");

  ASSERT_TRUE(Command("Ann", contact_menu::kEdit));
  HWND dialog = Dialog(kContactTitle);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text(FindControl(dialog, kContactName)), "Ann");
  EXPECT_FALSE(Enabled(FindControl(dialog, kContactAccount)));
  EXPECT_EQ(CheckState(FindControl(dialog, kDefaultMobile)), BST_CHECKED);
  EXPECT_EQ(Text(FindControl(dialog, kMobileNumber)), "777");
  EXPECT_EQ(Send(FindControl(dialog, kContactGroup), CB_GETCURSEL), 1);
  SaveScreenshot(CaptureWindow(dialog), kSuite, "contact-dialog-edit");
  Requests(Base(), true);
  ASSERT_TRUE(ClickButton(dialog, IDOK));
  ASSERT_TRUE(WaitGone(dialog));
  EXPECT_TRUE(WaitShape("work[] Work[Ann]"));
  EXPECT_NE(Requests(Base()).at(0).find("con=upd&acc=1001&groupname=Work&"), std::string::npos);
  EXPECT_TRUE(Holds(Dump(Base()), "contact:Ann,1002,Work,555,,777,3,"));

  ASSERT_TRUE(Fault(Base(), "reply", "upd", "0"));
  ASSERT_TRUE(Command("Ann", contact_menu::kEdit));
  dialog = Dialog(kContactTitle);
  ASSERT_TRUE(TypeInto(dialog, kContactName, "Zed"));
  ASSERT_TRUE(ClickButton(dialog, IDOK));
  Box box = Answer();
  EXPECT_EQ(box.caption, "Error");
  EXPECT_EQ(box.text, "Error while updating the contact.");
  ASSERT_TRUE(WaitGone(dialog));
  ASSERT_TRUE(Fault(Base(), "none"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Shape(), "work[] Work[Ann]");
  ASSERT_TRUE(Command("Ann", contact_menu::kEdit));
  dialog = Dialog(kContactTitle);
  EXPECT_EQ(Text(FindControl(dialog, kContactName)), "Ann");
  ASSERT_TRUE(ClickButton(dialog, IDCANCEL));
  ASSERT_TRUE(WaitGone(dialog));
}

// Only the home number changed: every other field goes back as the service holds it,
// however much longer than the dialog's fields send, and the account, which cannot be
// edited, unchanged; the contact stays in a group the list does not hold, which the list
// shows as no group, until the user picks one: the first group then moves it there.
TEST_F(ContactDialogsTest, AnEditSendsTheFieldsLeftAloneAsStored) {
  const std::string name = "Konstantinopoulou Alexandra Maria";
  const std::string account = "100200000000000000000000000009";
  const std::string office(40, '4');
  ASSERT_NO_FATAL_FAILURE(StartSignedIn(
      "longedit", {"Friends", "Work"},
      {name + "," + account + ",Nowhere,555," + office + ",777,1"}));
  ASSERT_EQ(Shape(), "Friends[" + name + "] Work[]");

  ASSERT_TRUE(Command(name, contact_menu::kEdit));
  HWND dialog = Dialog(kContactTitle);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text(FindControl(dialog, kContactName)), name);
  HWND group = FindControl(dialog, kContactGroup);
  EXPECT_EQ(Send(group, CB_GETCURSEL), CB_ERR);
  EXPECT_EQ(Text(group), "");
  ASSERT_TRUE(TypeInto(dialog, kHomeNumber, "556"));
  SaveScreenshot(CaptureWindow(dialog), kSuite, "contact-dialog-no-group");
  ASSERT_TRUE(ClickButton(dialog, IDOK));
  ASSERT_TRUE(WaitGone(dialog));
  EXPECT_TRUE(WaitShape("Friends[" + name + "] Work[]"));
  const std::string rest = ",556," + office + ",777,1,";
  EXPECT_TRUE(Holds(Dump(Base()), "contact:" + name + "," + account + ",Nowhere" + rest))
      << Dump(Base()).back();

  ASSERT_TRUE(Command(name, contact_menu::kEdit));
  dialog = Dialog(kContactTitle);
  ASSERT_NE(dialog, nullptr);
  group = FindControl(dialog, kContactGroup);
  ASSERT_TRUE(PressKey(group, VK_HOME));
  EXPECT_EQ(Text(group), "Friends");
  ASSERT_TRUE(ClickButton(dialog, IDOK));
  ASSERT_TRUE(WaitGone(dialog));
  EXPECT_TRUE(WaitShape("Friends[" + name + "] Work[]"));
  EXPECT_TRUE(Holds(Dump(Base()), "contact:" + name + "," + account + ",Friends" + rest))
      << Dump(Base()).back();
}

// Groups change on the service and then in the stores; a rename sends the old name first,
// an unchanged one sends nothing, also for a name longer than the field takes (the list
// reply gives the store its first 51 characters).
TEST_F(ContactDialogsTest, AddingAndRenamingGroups) {
  const std::string longName(51, 'L');
  ASSERT_NO_FATAL_FAILURE(
      StartSignedIn("groups", {"Friends", std::string(60, 'L')}, {"Ann,,Friends,1,,,1"}));

  ASSERT_TRUE(Command("Friends", group_menu::kAddGroup));
  HWND dialog = Dialog(kGroupTitle);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(ClickButton(dialog, IDOK));
  EXPECT_EQ(Answer().text, "Please enter the name of the group.");
  ASSERT_TRUE(TypeInto(dialog, kGroupName, "Family"));
  SaveScreenshot(CaptureWindow(dialog), kSuite, "group-dialog");
  ASSERT_TRUE(ClickButton(dialog, IDOK));
  ASSERT_TRUE(WaitGone(dialog));
  EXPECT_TRUE(WaitShape("Friends[Ann] " + longName + "[] Family[]"));

  Requests(Base(), true);
  ASSERT_TRUE(Command("Friends", group_menu::kEdit));
  dialog = Dialog(kGroupTitle);
  EXPECT_EQ(Text(FindControl(dialog, kGroupName)), "Friends");
  ASSERT_TRUE(TypeInto(dialog, kGroupName, "Pals"));
  ASSERT_TRUE(ClickButton(dialog, IDOK));
  ASSERT_TRUE(WaitGone(dialog));
  EXPECT_TRUE(WaitShape("Pals[Ann] " + longName + "[] Family[]"));
  EXPECT_EQ(Requests(Base()),
            std::vector<std::string>{"con=updgro&acc=1001&groupname=Friends&upgroupname=Pals"});
  EXPECT_TRUE(Holds(Dump(Base()), "contact:Ann,,Pals,"));

  for (const std::string& name : {std::string("Pals"), longName}) {
    Requests(Base(), true);
    ASSERT_TRUE(Command(name, group_menu::kEdit));
    dialog = Dialog(kGroupTitle);
    ASSERT_TRUE(ClickButton(dialog, IDOK));
    ASSERT_TRUE(WaitGone(dialog));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Requests(Base()).empty()) << name;
  }

  ASSERT_TRUE(Fault(Base(), "reply", "updgro", "0"));
  ASSERT_TRUE(Command("Family", group_menu::kEdit));
  dialog = Dialog(kGroupTitle);
  ASSERT_TRUE(TypeInto(dialog, kGroupName, "Kin"));
  ASSERT_TRUE(ClickButton(dialog, IDOK));
  EXPECT_EQ(Answer().text, "Error while updating the name of the group.");
  ASSERT_TRUE(WaitGone(dialog));
  ASSERT_TRUE(Fault(Base(), "none"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Shape(), "Pals[Ann] " + longName + "[] Family[]");
}

// After a fetch that failed the stores hold no group: a contact added then has none.
TEST_F(ContactDialogsTest, AddingAContactWithNoGroupHeld) {
  ASSERT_NO_FATAL_FAILURE(StartSignedIn("nogroup", {"Friends"}, {"Ann,,Friends,1,,,1"}));
  ASSERT_TRUE(Fault(Base(), "gone"));
  ASSERT_TRUE(Command("Ann", contact_menu::kDelete));
  Answer(IDYES);
  EXPECT_EQ(Answer().text, "Error while deleting a contact!");
  EXPECT_EQ(Answer().caption, "Warning");
  ASSERT_TRUE(Fault(Base(), "none"));
  ASSERT_TRUE(SetLists(Base(), {"Friends"}, {}));
  HWND dialog = AddContactFromMenu();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Send(FindControl(dialog, kContactGroup), CB_GETCOUNT), 0);
  ASSERT_TRUE(Submit(dialog, "Eve", "1002"));
  ASSERT_TRUE(WaitGone(dialog));
  EXPECT_TRUE(Holds(Dump(Base()), "contact:Eve,1002,,555,,,1,"));
  EXPECT_TRUE(WaitShape("Friends[Eve]"));
}

}  // namespace
