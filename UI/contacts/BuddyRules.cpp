/*
 * Converts between tree item values and store indexes, and makes a contact's fields ready to dial.
 * KindOfItem decides by range, and StoreIndexOfItem relies on it to know which offset to take off.
 */
#include "BuddyRules.h"

#include "ContactStore.h"
#include "DialNumber.h"
#include "DialString.h"
#include "GroupStore.h"

BuddyItemKind KindOfItem(long value) {
  if (value >= kGroupItemBase && value < kGroupItemBase + GroupStore::kMaxGroups)
    return BuddyItemKind::Group;
  if (value >= 1 && value <= ContactStore::kMaxContacts)
    return BuddyItemKind::Contact;
  return BuddyItemKind::None;
}

long ContactItemValue(int index) {
  return index + 1;
}

long GroupItemValue(int index) {
  return kGroupItemBase + index;
}

// Value 1 gives contact 0, 10000 gives group 0, and 0 gives -1.
int StoreIndexOfItem(long value) {
  switch (KindOfItem(value)) {
  case BuddyItemKind::Contact:
    return static_cast<int>(value - 1);
  case BuddyItemKind::Group:
    return static_cast<int>(value - kGroupItemBase);
  case BuddyItemKind::None:
    break;
  }
  return -1;
}

int GroupOfContact(const std::vector<std::string>& groups, const std::string& groupName) {
  int found = 0;
  // Runs to the end so that the last duplicate wins: "B" in {"A", "B", "B"} gives 2.
  for (size_t i = 0; i < groups.size(); ++i)
    if (groups[i] == groupName)
      found = static_cast<int>(i);
  return found;
}

bool ContactDialNumber(const std::string& number, std::string& dialled) {
  std::string out;
  for (char c : StripDialPrefix(number)) {
    if (c == ' ' || c == '-' || c == '.' || c == '(' || c == ')')
      continue;
    if (!((c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+'))
      return false;
    out += c;
  }
  // Written only on success. A number of nothing but separators succeeds with an empty result,
  // which the caller must check.
  dialled = out;
  return true;
}

bool ContactAccountTarget(const std::string& account, std::string& dialled) {
  if (SplitsDialString(account))
    return false;
  dialled = account;
  return true;
}
