// What the buddy-tree and account tests need beyond DialerSession: the web-service test
// server's test calls (set, dump, requests, faults), the tree read from outside, and
// message boxes answered with a real click.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

namespace buddy_driver {

// Items of the dialogs and the tree.
constexpr int kTree = 1062;
constexpr int kMenuButton = 1022;
constexpr int kContactName = 1061;
constexpr int kContactAccount = 1063;
constexpr int kContactGroup = 1039;
constexpr int kHomeNumber = 1064;
constexpr int kOfficeNumber = 1065;
constexpr int kMobileNumber = 1066;
constexpr int kDefaultHome = 1067;
constexpr int kDefaultOffice = 1068;
constexpr int kDefaultMobile = 1069;
constexpr int kDefaultNone = 1075;
constexpr int kGroupName = 1070;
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
// The item's text rectangle in the tree's client area.
RECT ItemRect(HWND tree, HTREEITEM item);
const TreeItem* FindItem(const std::vector<TreeItem>& items, const std::string& text);

// ---- Dialogs and boxes

struct Box {
  std::string caption;
  std::string text;
};
// The program's next message box, read and answered with a real click on the button.
bool AnswerBox(DWORD pid, int button, Box& seen);
// A top-level window of the program with this title.
HWND WaitDialog(DWORD pid, const char* title);
bool WaitGone(HWND window);

}  // namespace buddy_driver
