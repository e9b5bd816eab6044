/*
 * Holds the sign-in rules as plain functions without window or global state, so the result depends
 * on the arguments alone. The dialog strips blanks first, then asks for a problem text, and calls
 * the countdown rule once per timer tick.
 */
#include "SignInRules.h"

#include <cstdio>

#include "DialString.h"

const char kNoAccountText[] = "Please enter your account number to login.";
const char kNoPinText[] = "Please enter your PIN to login.";
const char kPinCharactersText[] =
    "Your PIN cannot contain the characters \":\", \"@\" or \"/\". Please check your PIN.";

const char kAccountCharactersText[] =
    "Your account number cannot contain the characters \":\", \"@\" or \"/\". Please check your "
    "account number.";

namespace {
constexpr int kCountdownSeconds = 3;
const char kCountdownCaption[] = "Connecting in %lu sec(s)";
}  // namespace

std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ')
      out += c;
  return out;
}

// Reports the first problem only, empty fields before forbidden characters. The text returned is
// static and is not to be freed.
const char* SignInInputProblem(const std::string& account, const std::string& pin) {
  if (account.empty())
    return kNoAccountText;
  if (pin.empty())
    return kNoPinText;
  if (SplitsDialString(account))
    return kAccountCharactersText;
  if (SplitsDialString(pin))
    return kPinCharactersText;
  return nullptr;
}

// With both flags set, ticks 1 and 2 show 2 and 1 seconds left, and tick 3 presses Login. Any
// count above 3 just stops the timer.
CountdownTick CountdownAt(int countdown, bool rememberPin, bool autoSignin) {
  if (rememberPin && autoSignin && countdown == kCountdownSeconds)
    return {true, true, ""};
  if (countdown <= kCountdownSeconds) {
    char caption[64];
    std::snprintf(caption, sizeof caption, kCountdownCaption,
                  static_cast<unsigned long>(kCountdownSeconds - countdown));
    return {false, false, caption};
  }
  return {false, true, ""};
}

SignInFlags FlagsToStore(bool rememberChecked, bool autoChecked) {
  return {rememberChecked ? 1 : 0, rememberChecked && autoChecked ? 1 : 0};
}
