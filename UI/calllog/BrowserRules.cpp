/*
 * Turns address text, progress figures and tick counts into plain answers, without touching a
 * window or the browser. JudgeNavigation takes an address apart with SchemeOf and WebHostOf and
 * compares its host with that of home; a part that cannot be read comes back empty, and an empty
 * host never counts as a match. The one piece of state is the OutsideHandOuts the caller owns:
 * NoteUserInput arms it, and TakeHandOut disarms it whatever it answers.
 */
#include "BrowserRules.h"

#include <cctype>
#include <cstdio>

namespace {
std::string Lower(std::string text) {
  // tolower is undefined for negative values, so bytes above 127 go through unsigned char first.
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The scheme before the first ':', lower case; empty when the text does not start with one.
std::string SchemeOf(const std::string& url) {
  size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0)
    return "";
  for (size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
      return "";
  }
  return Lower(url.substr(0, colon));
}

bool IsWeb(const std::string& scheme) {
  return scheme == "http" || scheme == "https";
}

// The only page of the browser's own it may show.
bool IsEmptyPage(const std::string& url) {
  return Lower(url) == "about:blank";
}
}  // namespace

std::string ProgressText(int32_t progress, int32_t maximum) {
  if (maximum <= 0)
    return "";
  // Widened before the multiplication: 50,000,000 x 100 no longer fits in 32 bits. 1 of 3 gives
  // 33, while 3 of 2 gives 150 and so no text.
  int64_t percent = int64_t{progress} * 100 / maximum;
  if (percent > 100)
    return "";
  char text[24];
  std::snprintf(text, sizeof text, "%lld%%", static_cast<long long>(percent));
  return text;
}

std::string WebHostOf(const std::string& url) {
  if (!IsWeb(SchemeOf(url)))
    return "";
  // The browser reads back slashes as slashes, so they end the authority too.
  size_t start = url.find(':') + 1;
  while (start < url.size() && (url[start] == '/' || url[start] == '\\'))
    ++start;
  size_t end = url.find_first_of("/\\?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos
                                                                      : end - start);
  // The last '@' ends the user part, so "a@b@host:80" leaves "host:80".
  size_t at = authority.rfind('@');
  if (at != std::string::npos)
    authority.erase(0, at + 1);
  std::string host;
  // A bracketed IPv6 host holds colons itself: "[::1]:80" must give "[::1]", where a cut at the
  // first colon would leave "[".
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string::npos)
      return "";
    host = authority.substr(0, close + 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  return Lower(host);
}

NavigationVerdict JudgeNavigation(const std::string& url, const std::string& home,
                                  bool topLevel, const std::string& page) {
  if (IsEmptyPage(url))
    return NavigationVerdict::kStay;
  std::string scheme = SchemeOf(url);
  std::string homeHost = WebHostOf(home);
  if (scheme == "res")
    return topLevel ? NavigationVerdict::kStay : NavigationVerdict::kCancel;
  // A script address has no host of its own, so the page it would run in is judged instead.
  if (scheme == "javascript") {
    std::string pageHost = WebHostOf(page);
    return !pageHost.empty() && pageHost == homeHost ? NavigationVerdict::kStay
                                                     : NavigationVerdict::kCancel;
  }
  if (!IsWeb(scheme))
    return NavigationVerdict::kCancel;
  std::string host = WebHostOf(url);
  if (!host.empty() && host == homeHost)
    return NavigationVerdict::kStay;
  return topLevel ? NavigationVerdict::kOpenOutside : NavigationVerdict::kCancel;
}

void NoteUserInput(OutsideHandOuts& handOuts, uint32_t now) {
  handOuts.userInput = true;
  handOuts.inputTime = now;
}

// An input at 0xFFFFFFF0 and a call at 0x10 are 32 ms apart, so the address may go out.
bool TakeHandOut(OutsideHandOuts& handOuts, uint32_t now) {
  // Unsigned difference: right across the tick count's wrap.
  bool allowed = handOuts.userInput && now - handOuts.inputTime <= kHandOutLifetime;
  handOuts.userInput = false;
  return allowed;
}
