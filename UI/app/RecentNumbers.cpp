#include "RecentNumbers.h"

#include <vector>

#include "DialNumber.h"
#include "DialString.h"
#include "PhoneIni.h"
#include "RecentCallList.h"
#include "RecentKeys.h"

void SaveRecentNumbers(const RecentCallList& list, const std::string& account,
                       const std::string& pin, const std::string& server) {
  // A list not read from the file in this run (signed out, or the sign-in not done yet)
  // knows nothing of the numbers kept there.
  if (!list.Loaded())
    return;
  std::vector<std::string> numbers;
  for (int i = 0; i < list.Count(); ++i)
    numbers.push_back(RecentNumberOf(list.Get(i), account, pin, server));
  const std::vector<std::string> stored =
      ReadRecentNumbers(RecentCallList::kMaxEntries, kMaxNumberChars);
  for (const RecentKeyWrite& write : RecentKeyWrites(stored, numbers, account, pin, server))
    WriteRecentNumber(write.key, write.number);
}

void LoadRecentNumbers(RecentCallList& list, const std::string& account, const std::string& pin,
                       const std::string& server) {
  list.Reset();
  for (const std::string& number : ReadRecentNumbers(RecentCallList::kMaxEntries, kMaxNumberChars)) {
    std::string entry;
    if (RecentEntryOf(number, account, pin, server, entry))
      list.Add(entry);
  }
  list.MarkLoaded();
}
