/*
 * Converts between the dial strings of the recent list and the bare numbers that
 * WriteRecentNumbers and ReadRecentNumbers exchange. Saving strips account, PIN and server;
 * loading puts the ones passed in back, so entries follow the current sign-in.
 */
#include "RecentNumbers.h"

#include <vector>

#include "DialNumber.h"
#include "DialString.h"
#include "PhoneIni.h"
#include "RecentCallList.h"

void SaveRecentNumbers(const RecentCallList& list, const std::string& account,
                       const std::string& pin, const std::string& server) {
  std::vector<std::string> numbers;
  for (int i = 0; i < list.Count(); ++i)
    numbers.push_back(RecentNumberOf(list.Get(i), account, pin, server));
  WriteRecentNumbers(numbers, RecentCallList::kMaxEntries);
}

void LoadRecentNumbers(RecentCallList& list, const std::string& account, const std::string& pin,
                       const std::string& server) {
  // Emptied first, so a load replaces the list and does not append to it.
  list.Reset();
  for (const std::string& number : ReadRecentNumbers(RecentCallList::kMaxEntries, kMaxNumberChars)) {
    std::string dial;
    if (!number.empty() && MakeDialString(account, pin, server, number, dial))
      list.Add(dial);
  }
}
