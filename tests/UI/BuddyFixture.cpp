#include "BuddyFixture.h"

#include <algorithm>

using namespace buddy_driver;
using namespace dialer_session;
using namespace ui_driver;

void BuddyFixture::StartSignedIn(const std::string& name, const std::vector<std::string>& groups,
                                 const std::vector<std::string>& contacts) {
  ASSERT_TRUE(dialer_.Prepare(name)) << dialer_.Web().Error();
  dialer_.WritePhoneIni();
  ASSERT_TRUE(SetLists(Base(), groups, contacts));
  ASSERT_NE(dialer_.Start(), nullptr);
  ASSERT_TRUE(dialer_.SignIn());
  tree_ = dialer_.Item(kTree);
  ASSERT_NE(tree_, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !Items().empty(); }));
}

bool BuddyFixture::WaitShape(const std::string& shape) {
  return WaitUntil([&] { return Shape() == shape; });
}

HWND BuddyFixture::RightClickItem(const std::string& text, DWORD popupWaitMs) {
  std::vector<TreeItem> items = Items();
  POINT at;
  if (text.empty()) {
    RECT last = TreeItemRect(tree_, items.back().handle);
    at = {(last.left + last.right) / 2, last.bottom + 20};
  } else {
    const TreeItem* item = FindItem(items, text);
    if (!item)
      return nullptr;
    // Near the label's start: a long one runs past the tree's edge.
    RECT r = TreeItemRect(tree_, item->handle);
    at = {r.left + std::min(10L, (r.right - r.left) / 2), (r.top + r.bottom) / 2};
  }
  if (!RightClick(tree_, at))
    return nullptr;
  return WaitPopupMenuWindow(Pid(), popupWaitMs);
}

bool BuddyFixture::Choose(HWND popup, int n) {
  HMENU menu = PopupMenu(popup);
  // The highlighted entry's position, -1 for none, -2 when the first read failed. Reads end
  // at the first position that does not answer: the menu's end. The entry under the cursor
  // may be highlighted when the menu opens, past the wanted one.
  constexpr int kUnread = -2;
  constexpr int kMostEntries = 32;
  auto highlightedAt = [&] {
    for (int at = 0; at < kMostEntries; ++at) {
      int state = MenuItemState(popup, menu, UINT(at), MF_BYPOSITION);
      if (state == -1) return at == 0 ? kUnread : -1;
      if (state & MF_HILITE) return at;
    }
    return -1;
  };
  // One Down at a time, each seen to move the highlight before the next (past the last entry
  // it comes round to the first): the entry is chosen once it is the highlighted one.
  int at = kUnread;
  WaitUntil([&] { return (at = highlightedAt()) != kUnread; });
  for (int i = 0; i < kMostEntries && at != n - 1 && at != kUnread; ++i) {
    const int before = at;
    if (!PressKey(nullptr, VK_DOWN) ||
        !WaitUntil([&] { return (at = highlightedAt()) != before && at != kUnread; }))
      break;
  }
  if (at != n - 1) {
    ADD_FAILURE() << "menu entry " << n << " not highlighted (entry " << at + 1 << " is)";
    return false;
  }
  if (!PressKey(nullptr, VK_RETURN)) {
    ADD_FAILURE() << "Enter on menu entry " << n << " not taken";
    return false;
  }
  return true;
}

bool BuddyFixture::Command(const std::string& item, int n) {
  HWND popup = RightClickItem(item);
  if (!popup) {
    ADD_FAILURE() << "no menu on " << item;
    return false;
  }
  return Choose(popup, n);
}

HWND BuddyFixture::DropMainMenu() {
  HWND button = dialer_.Item(kMenuButton);
  RECT r;
  GetClientRect(button, &r);
  if (!Click(button, POINT{r.right - 4, (r.top + r.bottom) / 2}))
    return nullptr;
  return WaitPopupMenuWindow(Pid());
}

bool BuddyFixture::TypeInto(HWND dialog, int id, const std::string& text) {
  HWND field = FindControl(dialog, id);
  const bool typed = Focus(field) && Send(field, EM_SETSEL, 0, -1) &&
                     PressKey(field, VK_DELETE) && (text.empty() || Type(field, text));
  EXPECT_TRUE(typed) << "typing \"" << text << "\" into item " << id << ": " << InputFault();
  return typed;
}

bool BuddyFixture::ClickButton(HWND dialog, int id) {
  const bool clicked = Click(FindControl(dialog, id));
  EXPECT_TRUE(clicked) << "click on item " << id << ": " << InputFault();
  return clicked;
}

Box BuddyFixture::Answer(int button) {
  Box seen;
  EXPECT_TRUE(AnswerBox(Pid(), button, seen)) << "\"" << seen.text << "\": " << seen.fault;
  return seen;
}
