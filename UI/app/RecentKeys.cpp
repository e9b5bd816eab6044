/*
 * Matches the list's numbers to the stored keys that may be overwritten. RecentEntryOf decides
 * both what enters the list and which keys are free, so loading and saving agree on the skipped
 * numbers.
 */
#include "RecentKeys.h"

#include "DialString.h"

bool RecentEntryOf(const std::string& number, const std::string& account, const std::string& pin,
                   const std::string& server, std::string& entry) {
  return !number.empty() && MakeDialString(account, pin, server, number, entry);
}

std::vector<RecentKeyWrite> RecentKeyWrites(const std::vector<std::string>& stored,
                                            const std::vector<std::string>& numbers,
                                            const std::string& account, const std::string& pin,
                                            const std::string& server) {
  std::vector<int> free;
  for (size_t key = 0; key < stored.size(); ++key) {
    std::string entry;
    if (stored[key].empty() || RecentEntryOf(stored[key], account, pin, server, entry))
      free.push_back(static_cast<int>(key));
  }
  // With four numbers and free keys 0, 2 and 5, dropped is 1: numbers[1] to numbers[3] go to those
  // keys.
  const size_t dropped = numbers.size() > free.size() ? numbers.size() - free.size() : 0;
  std::vector<RecentKeyWrite> writes;
  for (size_t n = dropped; n < numbers.size(); ++n)
    writes.push_back({free[n - dropped], numbers[n]});
  return writes;
}
