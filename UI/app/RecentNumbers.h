#pragma once
#include <string>

class RecentCallList;

// The recent calls kept in "Phone.ini" as numbers: the dial strings in memory carry the
// PIN, the file never does.

// Call0 to Call9: the number part of each entry, oldest first; a number the sign-in skipped
// keeps its key, and so do the keys past the list (RecentKeys.h). Only a list that
// LoadRecentNumbers read since its last Reset is written.
void SaveRecentNumbers(const RecentCallList& list, const std::string& account,
                       const std::string& pin, const std::string& server);
// Empties the list and adds the dial string of every non-empty Call0 to Call9. A number
// whose dial string would be too long for the engine is skipped. The list is marked loaded.
void LoadRecentNumbers(RecentCallList& list, const std::string& account, const std::string& pin,
                       const std::string& server);
