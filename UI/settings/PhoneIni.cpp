/*
 * Reads and writes single keys of one section through the Windows profile calls, working out the
 * file's path anew each time. The reads go through ReadKey, which applies a fallback and a length
 * limit. Writing and reading the recent numbers share CallKey, so both sides agree on the key
 * names.
 */
#include "PhoneIni.h"

#include <windows.h>

#include <cstdio>

#include "AppDirectory.h"
#include "ServiceDefaults.h"

namespace {
constexpr char kSection[] = "quillora";

// The call counts the terminating zero in the buffer size, hence the extra character: a limit of
// 15 needs 16. A longer value is cut to maxChars, not refused. The fallback stands in for a
// missing key, not for one that is present but empty.
std::string ReadKey(const char* key, const char* fallback, size_t maxChars) {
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

// The profile calls look for a bare file name in the Windows folder, so the path has to be a full
// one.
std::string PhoneIniPath() {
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

void WriteRecentNumber(int index, const std::string& number) {
  // Room for the longest case: "Call", 11 characters of a negative int and the zero make 16.
  char key[16];
  CallKey(key, sizeof key, index);
  WritePrivateProfileStringA(kSection, key, number.c_str(), PhoneIniPath().c_str());
}

std::vector<std::string> ReadRecentNumbers(int keys, size_t maxChars) {
  std::vector<std::string> numbers;
  for (int i = 0; i < keys; ++i) {
    char key[16];
    CallKey(key, sizeof key, i);
    numbers.push_back(ReadKey(key, "", maxChars));
  }
  return numbers;
}
