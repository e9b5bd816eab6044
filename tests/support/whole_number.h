// Finding a number (a PIN) in a text as a number of its own: the dialer's log starts every
// line with a counter, in which any four digits may turn up.
#pragma once

#include <cctype>
#include <string>

namespace whole_number {

inline bool Holds(const std::string& text, const std::string& number) {
  const auto digit = [&](size_t i) {
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
  };
  for (size_t at = text.find(number); at != std::string::npos; at = text.find(number, at + 1))
    if (!(at > 0 && digit(at - 1)) && !digit(at + number.size())) return true;
  return false;
}

}  // namespace whole_number
