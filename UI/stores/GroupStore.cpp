/*
 * Keeps groups in fixed slots, where the count alone decides which are in use: reads and changes
 * at or past it do nothing or give empty values, even if old data remains there.
 */
#include "GroupStore.h"

GroupStore g_Groups;

void GroupStore::Add(const std::string& name) {
  if (m_count >= kMaxGroups)
    return;
  m_slots[m_count++].name = name;
}

void GroupStore::Rename(int index, const std::string& name) {
  if (InUse(index))
    m_slots[index].name = name;
}

std::string GroupStore::Name(int index) const {
  return InUse(index) ? m_slots[index].name : std::string();
}

GroupTreeItem GroupStore::GetItem(int index) const {
  return InUse(index) ? m_slots[index].item : nullptr;
}

void GroupStore::SetItem(int index, GroupTreeItem item) {
  if (InUse(index))
    m_slots[index].item = item;
}
