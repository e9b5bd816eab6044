// A signed-in dialer whose web service holds the lists a test gives, and the tree's popup
// menu driven as a user does: right-click, arrow keys, Enter.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuddyDriver.h"
#include "DialerSession.h"

class BuddyFixture : public ::testing::Test {
 protected:
  // Starts the dialer on those lists and signs in; the tree shows them once this returns.
  // Its faults are fatal: call it under ASSERT_NO_FATAL_FAILURE.
  void StartSignedIn(const std::string& name, const std::vector<std::string>& groups,
                     const std::vector<std::string>& contacts);
  std::string Base() { return dialer_.Web().Base(); }
  DWORD Pid() { return dialer_.Program().Id(); }
  HWND Tree() { return tree_; }
  std::vector<buddy_driver::TreeItem> Items() { return buddy_driver::ReadTree(tree_); }
  std::string Shape() { return buddy_driver::TreeShape(Items()); }
  bool WaitShape(const std::string& shape);

  // Right-clicks the item (or, with an empty text, below the last item); the popup menu
  // window, or none.
  HWND RightClickItem(const std::string& text, DWORD popupWaitMs = ui_driver::kWait);
  // The popup's n-th entry (from 1) by arrow keys, seen highlighted, and Enter. These
  // helpers say what failed and return false.
  [[nodiscard]] bool Choose(HWND popup, int n);
  // The popup's entry n on the item.
  [[nodiscard]] bool Command(const std::string& item, int n);
  // Drops the menu button's menu.
  HWND DropMainMenu();
  // A dialog of the program, opened by what the test just did.
  HWND Dialog(const char* title) { return buddy_driver::WaitDialog(Pid(), title); }
  [[nodiscard]] bool TypeInto(HWND dialog, int id, const std::string& text);
  [[nodiscard]] bool ClickButton(HWND dialog, int id);
  // The next message box, answered with OK (or the button given).
  buddy_driver::Box Answer(int button = IDOK);
  // Waits until the window thread has handled what was posted to it before (menu commands,
  // clicks); see ui_driver::Barrier for what it does not cover.
  [[nodiscard]] bool Settle() { return ui_driver::Barrier(dialer_.Item(IDC_NUMBER)); }

  dialer_session::DialerSession dialer_;
  HWND tree_ = nullptr;
};

// Entries of the menu button's menu by position from 1, separators counted.
constexpr int kMainMenuLogin = 1, kMainMenuLogout = 2, kMainMenuAddContact = 8;

// Menu entries of the tree's popup, as the user sees them.
namespace contact_menu {
constexpr int kConnect = 1, kCall = 2, kAddContact = 3, kEdit = 4, kDelete = 5;
}
namespace group_menu {
constexpr int kAddGroup = 1, kAddContact = 2, kEdit = 3, kDelete = 4;
}
