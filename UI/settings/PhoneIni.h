#pragma once
#include <string>
#include <vector>

// "Phone.ini" in the program's folder, section "quillora": the service addresses, the
// reseller id and the numbers of the recent calls. The PIN is never written here. Never
// the current folder: the file picks the voice server and the browser's address.

std::string PhoneIniPath();

std::string ReadResellerId();      // "ResID", at most 15 characters
std::string ReadServerAddress();   // "SERVERIP", at most 255 characters
std::string ReadWebServiceBase();  // "WEBSERVERIP", at most 255 characters
// "CALLRECORDURL"; at most 511 characters together with the account the caller appends.
std::string ReadCallLogUrl();

// The recent numbers, keys "Call0" to "Call<keys - 1>", oldest first.
void WriteRecentNumber(int index, const std::string& number);
// Every key as it stands, at most maxChars each; a missing key reads as "".
std::vector<std::string> ReadRecentNumbers(int keys, size_t maxChars);
