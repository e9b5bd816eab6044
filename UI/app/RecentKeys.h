#pragma once
#include <string>
#include <vector>

// Which recent number goes to which "Phone.ini" key (Call0 to Call9, oldest first).

// The list entry the sign-in makes of a stored number; false for an empty key and for a
// number whose dial string would be too long for the engine (the sign-in skips it).
bool RecentEntryOf(const std::string& number, const std::string& account, const std::string& pin,
                   const std::string& server, std::string& entry);

// The keys to write at close. A key whose number the sign-in skipped is left as it is: the
// number was never in the list, and may be dialled again with another server. The list's
// numbers fill the other keys in order; with fewer such keys than numbers, the oldest go.
// Keys past the list's last number keep theirs: a short list never empties the file.
struct RecentKeyWrite {
  int key;
  std::string number;
};
std::vector<RecentKeyWrite> RecentKeyWrites(const std::vector<std::string>& stored,
                                            const std::vector<std::string>& numbers,
                                            const std::string& account, const std::string& pin,
                                            const std::string& server);
