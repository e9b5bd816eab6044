/*
 * Builds dial strings of the form account:pin@server/number and takes the number back out of them.
 */
#include "DialString.h"

bool SplitsDialString(const std::string& text) {
  return text.find_first_of(":@/") != std::string::npos;
}

bool MakeDialString(const std::string& account, const std::string& pin, const std::string& server,
                    const std::string& number, std::string& out) {
  std::string s = account + ":" + pin + "@" + server + "/" + number;
  // A string that is too long is refused whole, and out keeps its earlier value.
  if (s.size() > kMaxDialStringChars)
    return false;
  out = std::move(s);
  return true;
}

std::string RecentNumberOf(const std::string& entry, const std::string& account,
                           const std::string& pin, const std::string& server) {
  const std::string prefix = account + ":" + pin + "@" + server + "/";
  if (entry.compare(0, prefix.size(), prefix) == 0)
    return entry.substr(prefix.size());
  // Reached when the entry was made with another account, PIN or server. The text after the last
  // slash is taken, so a number containing "/" comes back whole only through the prefix match
  // above.
  size_t slash = entry.rfind('/');
  if (slash == std::string::npos)
    return std::string();  // not a dial string: nothing in it is known to be safe to store
  return entry.substr(slash + 1);
}
