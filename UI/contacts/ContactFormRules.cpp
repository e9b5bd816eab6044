/*
 * Makes the contact form's decisions on plain strings, without touching a window or a store, so
 * each result depends on the arguments alone. FieldToSend and DefTelOf prepare the values, and
 * CheckContact judges them afterwards; it tests for empty strings only and so relies on the
 * trimming done before.
 */
#include "ContactFormRules.h"

#include <cctype>

namespace {
// Compares byte by byte. The casts matter because tolower is undefined for negative char values,
// which characters above 127 can have.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

int InitialGroupSelection(const std::vector<std::string>& groups, const std::string& wanted,
                          bool editing) {
  if (groups.empty())
    return -1;
  // The last exact match, the group the tree shows the contact under.
  int exact = -1;
  // No early exit, so the last duplicate wins: "A" in {"A", "B", "A"} gives 2. An empty name when
  // adding matches nothing and ends at entry 0.
  for (size_t i = 0; i < groups.size(); ++i)
    if ((editing || !wanted.empty()) && groups[i] == wanted)
      exact = static_cast<int>(i);
  if (exact >= 0)
    return exact;
  if (editing)
    for (size_t i = 0; i < groups.size(); ++i)
      if (SameIgnoringCase(groups[i], wanted))
        return static_cast<int>(i);
  return editing ? -1 : 0;
}

std::string TrimTrailingBlanks(const std::string& text) {
  size_t end = text.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string FieldToSend(const std::string& stored, const std::string& shown, size_t chars) {
  if (shown == stored)
    return stored;
  // Cut first, then trimmed, so a blank left at the cut goes too: "ab cd" with 3 chars becomes "ab
  // ", then "ab".
  return TrimTrailingBlanks(shown.substr(0, chars));
}

std::string DefTelOf(bool home, bool office, bool mobile) {
  if (home)
    return "1";
  if (office)
    return "2";
  if (mobile)
    return "3";
  return "0";
}

// Reports the first problem only, the name before the number. Just the number chosen as default is
// required; with "0" all three may be empty.
ContactProblem CheckContact(const std::string& nick, const std::string& deftel,
                            const std::string& home, const std::string& office,
                            const std::string& mobile) {
  if (nick.empty())
    return {ContactField::Name, "Please enter the Contact Name."};
  if (deftel == "1" && home.empty())
    return {ContactField::Home, "Please enter a valid Home Phone Number."};
  if (deftel == "2" && office.empty())
    return {ContactField::Office, "Please enter a valid Office Phone Number."};
  if (deftel == "3" && mobile.empty())
    return {ContactField::Mobile, "Please enter a valid Mobile Number."};
  return {ContactField::None, nullptr};
}
