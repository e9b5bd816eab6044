/*
 * Keeps the service settings and recent numbers in one section of Phone.ini through the Windows
 * profile calls. Each setting is read by ReadKey with its own fallback and length limit. Recent
 * calls are stored as bare numbers, and loading rebuilds their dial strings from the account, PIN
 * and server passed in.
 */
#include "PhoneIni.h"

#include <windows.h>

#include <cstdio>

#include "AppDirectory.h"
#include "DialNumber.h"
#include "DialString.h"
#include "RecentCallList.h"
#include "ServiceDefaults.h"

namespace {
constexpr char kSection[] = "quillora";

std::string ReadKey(const char* key, const char* fallback, size_t maxChars) {
  // The size given to the call includes the terminating zero, hence one more than maxChars. The
  // returned length leaves the zero out, so the resize keeps just the text; a longer value is cut
  // to maxChars.
  std::string value(maxChars + 1, '\0');
  DWORD n = GetPrivateProfileStringA(kSection, key, fallback, &value[0],
                                     static_cast<DWORD>(value.size()), PhoneIniPath().c_str());
  value.resize(n);
  return value;
}

void CallKey(char* out, size_t size, int index) {
  std::snprintf(out, size, "Call%i", index);
}
}  // namespace

std::string PhoneIniPath() {
  // The full path matters: the profile calls look for a bare file name in the Windows directory.
  return GetAppDirectory() + "\\Phone.ini";
}

std::string ReadResellerId() {
  return ReadKey("ResID", kDefaultResellerId, 15);
}

std::string ReadServerAddress() {
  return ReadKey("SERVERIP", kBuiltinVoiceServer, 255);
}

std::string ReadWebServiceBase() {
  return ReadKey("WEBSERVERIP", kBuiltinWebBase, 255);
}

std::string ReadCallLogUrl() {
  return ReadKey("CALLRECORDURL", kBuiltinCallLogUrl, 511);
}

void SaveRecentNumbers(const RecentCallList& list, const std::string& account,
                       const std::string& pin, const std::string& server) {
  const std::string path = PhoneIniPath();
  for (int i = 0; i < RecentCallList::kMaxEntries; ++i) {
    char key[16];
    CallKey(key, sizeof key, i);
    // Stays empty past the end of the list: with three entries, Call0 to Call2 get numbers and the
    // later keys empty strings.
    std::string number;
    if (i < list.Count())
      number = RecentNumberOf(list.Get(i), account, pin, server);
    WritePrivateProfileStringA(kSection, key, number.c_str(), path.c_str());
  }
}

void LoadRecentNumbers(RecentCallList& list, const std::string& account, const std::string& pin,
                       const std::string& server) {
  list.Reset();
  for (int i = 0; i < RecentCallList::kMaxEntries; ++i) {
    char key[16];
    CallKey(key, sizeof key, i);
    std::string number = ReadKey(key, "", kMaxNumberChars);
    std::string dial;
    // An empty key is skipped first, since MakeDialString does not refuse an empty number.
    if (!number.empty() && MakeDialString(account, pin, server, number, dial))
      list.Add(dial);
  }
}
