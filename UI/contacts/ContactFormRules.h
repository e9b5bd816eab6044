#pragma once
#include <string>
#include <vector>

// What the contact dialog decides apart from its window: which group it preselects, what it
// sends of the fields and what it refuses.

// The group list's entry to select, -1 for none. The wanted name (the contact's group when
// editing, the group asked for when adding) is matched exactly first; when editing, a match
// ignoring case counts only when no group matches exactly. Otherwise entry 0 when adding, and
// none when editing: the contact's group is not in the list, so none is shown as its own.
int InitialGroupSelection(const std::vector<std::string>& groups, const std::string& wanted,
                          bool editing);

// The text without its trailing blanks, tabs and line ends.
std::string TrimTrailingBlanks(const std::string& text);

// What goes to the service of a text field: the stored text exactly while the field still
// shows it (the service keeps texts longer than the field sends, and blanks the form would
// trim), else the field's first chars characters without trailing blanks. In add mode
// nothing is stored.
std::string FieldToSend(const std::string& stored, const std::string& shown, size_t chars);

// The default-number selector of the checked radio button ("1" home ... "0" none).
std::string DefTelOf(bool home, bool office, bool mobile);

// Fields as they will be sent (trimmed first, so blanks alone count as empty).
enum class ContactField { None, Name, Home, Office, Mobile };
struct ContactProblem {
  ContactField field;  // None: nothing to mend
  const char* text;
};
ContactProblem CheckContact(const std::string& nick, const std::string& deftel,
                            const std::string& home, const std::string& office,
                            const std::string& mobile);
