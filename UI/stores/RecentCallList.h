#pragma once
#include <string>

// The last ten call targets, oldest first. Entries are dial strings and carry the PIN,
// so the list lives in memory only.
class RecentCallList {
public:
  static constexpr int kMaxEntries = 10;

  // Empties the list and wipes what its entries held; the list is no longer the one read
  // back from where it is kept.
  void Reset();
  // An eleventh entry pushes out the oldest.
  void Add(const std::string& text);
  // Empty for an index that names no entry.
  std::string Get(int index) const;
  int Count() const { return m_count; }

  // Set by whoever reads the list back from where it is kept; only such a list may be
  // written back over it.
  void MarkLoaded() { m_loaded = true; }
  bool Loaded() const { return m_loaded; }

private:
  std::string m_entries[kMaxEntries];
  int m_count = 0;
  bool m_loaded = false;
};

extern RecentCallList g_RecentCalls;
