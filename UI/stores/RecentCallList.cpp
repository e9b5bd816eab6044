/*
 * Keeps the newest ten entries in a fixed array, filled from the front.
 */
#include "RecentCallList.h"

#include "WipeSecret.h"

RecentCallList g_RecentCalls;

// Every slot, also those past the count: the entries carry the PIN.
void RecentCallList::Reset() {
  for (std::string& entry : m_entries)
    WipeSecret(entry);
  m_count = 0;
  m_loaded = false;
}

void RecentCallList::Add(const std::string& text) {
  if (m_count < kMaxEntries) {
    m_entries[m_count++] = text;
    return;
  }
  // When full, each entry moves down one place: 1 to 0, up to 9 to 8, which frees slot 9.
  for (int i = 1; i < kMaxEntries; ++i)
    m_entries[i - 1] = std::move(m_entries[i]);
  m_entries[kMaxEntries - 1] = text;
}

std::string RecentCallList::Get(int index) const {
  if (index < 0 || index >= m_count)
    return std::string();
  return m_entries[index];
}
