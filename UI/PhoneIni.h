#pragma once
#include <string>

class RecentCallList;

// "Phone.ini" in the program's folder, section "quillora": the service addresses, the
// reseller id and the numbers of the recent calls. The PIN is never written here. Never
// the current folder: the file picks the voice server and the browser's address.

std::string PhoneIniPath();

std::string ReadResellerId();      // "ResID", at most 15 characters
std::string ReadServerAddress();   // "SERVERIP", at most 255 characters
std::string ReadWebServiceBase();  // "WEBSERVERIP", at most 255 characters
// "CALLRECORDURL"; at most 511 characters together with the account the caller appends.
std::string ReadCallLogUrl();

// Call0 to Call9: the number part of each entry, oldest first; keys past the list are
// emptied so that numbers of an earlier, longer list cannot come back.
void SaveRecentNumbers(const RecentCallList& list, const std::string& account,
                       const std::string& pin, const std::string& server);
// Empties the list and adds the dial string of every non-empty Call0 to Call9. A number
// whose dial string would be too long for the engine is skipped.
void LoadRecentNumbers(RecentCallList& list, const std::string& account, const std::string& pin,
                       const std::string& server);
