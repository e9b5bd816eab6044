#pragma once
#include <string>

// What Dial makes of the number field's text before it builds the dial string.

// The most characters the number field takes. A recent number is read back from
// "Phone.ini" with the same limit, so whatever the field accepts comes back whole.
constexpr int kMaxNumberChars = 34;

// The text as the field shows it once Dial has read it: a leading "011", or else a
// leading "00", is removed (only at the very start: a blank or "+" in front keeps it),
// and so is every "~".
std::string StripDialPrefix(const std::string& text);

// The digits to dial: letters become their telephone-keypad digits (either case), "+"
// becomes "0", "*" and "#" stay; every other character is dropped.
std::string ToDialDigits(const std::string& text);
