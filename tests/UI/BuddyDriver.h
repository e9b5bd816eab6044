// What the buddy-tree and account tests need beyond DialerSession: the web-service test
// server's test calls (set, dump, requests, faults), the tree read from outside, and
// message boxes answered with a real click.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "resource.h"

namespace buddy_driver {

// Items of the dialogs and the tree.
constexpr int kTree = IDC_BUDDY_TREE;
constexpr int kMenuButton = IDC_MENU;
constexpr int kContactName = IDC_CONTACT_NAME;
constexpr int kContactAccount = IDC_CONTACT_ACCOUNT;
constexpr int kContactGroup = IDC_CONTACT_GROUP;
constexpr int kHomeNumber = IDC_HOME_NUMBER;
constexpr int kOfficeNumber = IDC_OFFICE_NUMBER;
constexpr int kMobileNumber = IDC_MOBILE_NUMBER;
constexpr int kDefaultHome = IDC_DEFAULT_HOME;
constexpr int kDefaultOffice = IDC_DEFAULT_OFFICE;
constexpr int kDefaultMobile = IDC_DEFAULT_MOBILE;
constexpr int kDefaultNone = IDC_DEFAULT_NONE;
constexpr int kGroupName = IDC_GROUP_NAME;
constexpr char kContactTitle[] = "Add / Edit Contact";
constexpr char kGroupTitle[] = "Add / Edit Group";

// ---- The web-service test server (base "http://127.0.0.1:<port>/")

// Replaces the account's groups and contacts; a contact is "nick,buddyacc,group,p1,p2,p3,deftel".
bool SetLists(const std::string& base, const std::vector<std::string>& groups,
              const std::vector<std::string>& contacts, const std::string& account = "1001");
// "group:NAME" and "contact:nick,buddyacc,group,p1,p2,p3,deftel,id", one per line.
std::vector<std::string> Dump(const std::string& base, const std::string& account = "1001");
// The contact_phone.php queries since the last clear; clear forgets them.
std::vector<std::string> Requests(const std::string& base, bool clear = false);
// mode "none", "reply" (with its text), ...; op limits it to one operation.
bool Fault(const std::string& base, const std::string& mode, const std::string& op = "",
           const std::string& text = "");

// ---- The tree, read from outside its process

struct TreeItem {
  HTREEITEM handle = nullptr;
  int level = 0;  // 0 a top-level item
  std::string text;
  long value = 0;
  int image = -1;
  int selectedImage = -1;
  bool selected = false;
};
std::vector<TreeItem> ReadTree(HWND tree);
// "Group[Ann,Bo] Other[]": the tree's shape in one line, for comparisons.
std::string TreeShape(const std::vector<TreeItem>& items);
const TreeItem* FindItem(const std::vector<TreeItem>& items, const std::string& text);

// ---- Dialogs and boxes

struct Box {
  std::string caption;
  std::string text;
  std::string fault;  // why it was not answered
};
// The program's next message box, read and answered with a real click on the button.
bool AnswerBox(DWORD pid, int button, Box& seen);
// A top-level window of the program with this title.
HWND WaitDialog(DWORD pid, const char* title);
bool WaitGone(HWND window);

}  // namespace buddy_driver
