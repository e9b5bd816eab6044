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

// Call: a contact's number as stored, a leading "011" or else "00" removed, every "~" and
// every separator (blank, "-", ".", "(", ")") dropped. False when anything but 0-9, "*", "#"
// and "+" is left: a letter would be dialled as some other number than the one meant, and a
// service's "@" or "/" would reach into the dial string's server part.
bool ContactDialNumber(const std::string& number, std::string& dialled);
// Connect: the account exactly as stored, as the voice server knows it; false when it would
// split the dial string.
bool ContactAccountTarget(const std::string& account, std::string& dialled);
