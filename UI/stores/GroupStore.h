#pragma once
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <commctrl.h>
using GroupTreeItem = HTREEITEM;
#else
using GroupTreeItem = void*;  // the tree exists only on Windows
#endif

// A group and the buddy-tree item that shows it (set and read only by the tree).
struct GroupEntry {
  std::string name;
  GroupTreeItem item = nullptr;
};

// The signed-in user's groups: 50 slots, the first Count() in use; a group's index is its slot.
class GroupStore {
public:
  static constexpr int kMaxGroups = 50;

  // A 51st group is dropped without notice; the slot's tree item is left as it was.
  void Add(const std::string& name);
  void Rename(int index, const std::string& name);
  // Empty for a slot not in use.
  std::string Name(int index) const;
  GroupTreeItem GetItem(int index) const;
  void SetItem(int index, GroupTreeItem item);
  int Count() const { return m_count; }
  // The slots keep their names and items until written again.
  void Clear() { m_count = 0; }

private:
  bool InUse(int index) const { return index >= 0 && index < m_count; }

  GroupEntry m_slots[kMaxGroups];
  int m_count = 0;
};

extern GroupStore g_Groups;
