#pragma once
#include <string>

// The last ten call targets, oldest first. Entries are dial strings and carry the PIN,
// so the list lives in memory only.
class RecentCallList {
public:
  static constexpr int kMaxEntries = 10;

  // Empties the list and wipes what its entries held.
  void Reset();
  // An eleventh entry pushes out the oldest.
  void Add(const std::string& text);
  // Empty for an index that names no entry.
  std::string Get(int index) const;
  int Count() const { return m_count; }

private:
  std::string m_entries[kMaxEntries];
  int m_count = 0;
};

extern RecentCallList g_RecentCalls;
