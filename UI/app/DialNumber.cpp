/*
 * Prepares typed number text for display and for dialling.
 */
#include "DialNumber.h"

#include <algorithm>

namespace {
// Keypad digit of each letter A to Z.
constexpr char kLetterDigits[] = "22233344455566677778889999";
}  // namespace

std::string StripDialPrefix(const std::string& text) {
  std::string out = text;
  // Only one prefix goes: "01100442" becomes "00442". It is tested before "~" is dropped, so
  // "~011" keeps its "011".
  if (out.compare(0, 3, "011") == 0)
    out.erase(0, 3);
  else if (out.compare(0, 2, "00") == 0)
    out.erase(0, 2);
  out.erase(std::remove(out.begin(), out.end(), '~'), out.end());
  return out;
}

std::string ToDialDigits(const std::string& text) {
  std::string digits;
  for (char c : text) {
    // Folding to upper case lets one table serve both cases: "s" becomes "S", index 18, digit 7.
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    if ((c >= '0' && c <= '9') || c == '*' || c == '#')
      digits += c;
    else if (c == '+')
      digits += '0';
    else if (c >= 'A' && c <= 'Z')
      digits += kLetterDigits[c - 'A'];
  }
  return digits;
}
