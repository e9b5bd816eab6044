#pragma once
#include <string>
#include <vector>

// What the buddy tree decides apart from the window: what an item stands for, where a
// contact goes, and how a contact's number is made ready to dial.

// Item values: a contact's store index + 1, a group's store index + 10000. 0 marks an item
// that stands for neither (the notice of a list that could not be fetched).
constexpr long kGroupItemBase = 10000;

enum class BuddyItemKind { None, Contact, Group };

BuddyItemKind KindOfItem(long value);
long ContactItemValue(int index);
long GroupItemValue(int index);
// The store index an item value names (-1 for none).
int StoreIndexOfItem(long value);

// The group a contact is shown under: the last group whose name equals its group name
// exactly, else group 0.
int GroupOfContact(const std::vector<std::string>& groups, const std::string& groupName);

// Only 0-9, "*", "#" and "+" are kept: a service's "@" or "/" in a number would reach into
// the dial string's server part.
std::string ReduceToDialChars(const std::string& number);
// A contact's number as Call dials it: a leading "011" or else "00" removed, every "~"
// dropped, then reduced as above.
std::string ContactDialNumber(const std::string& number);
