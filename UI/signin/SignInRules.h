#pragma once
#include <string>

// The sign-in window's decisions, apart from the window.

// The field's text with every blank removed ("1 2 3" signs in as "123").
std::string WithoutBlanks(const std::string& text);

// The message refusing an account and PIN as typed (blanks already removed), or none when
// they may be sent. An account or PIN holding a character of the dial string's grammar
// (":", "@", "/") would split every dial string built from it and spill part of the PIN
// into the number.
const char* SignInInputProblem(const std::string& account, const std::string& pin);

extern const char kNoAccountText[];
extern const char kNoPinText[];
extern const char kPinCharactersText[];
extern const char kAccountCharactersText[];

// One tick of the automatic sign-in countdown, counted from 1 after the window's first
// activation. The stored flags decide, not the boxes as they are now.
struct CountdownTick {
  bool pressLogin;      // stop the timer and press Login
  bool stopTimer;
  std::string caption;  // the new caption, or empty to leave it
};
CountdownTick CountdownAt(int countdown, bool rememberPin, bool autoSignin);

// The flags to store after a successful sign-in: automatic sign-in needs the PIN remembered.
struct SignInFlags {
  int rememberPin;
  int autoSignin;
};
SignInFlags FlagsToStore(bool rememberChecked, bool autoChecked);
