#pragma once
#include <string>

// Dial strings "account:PIN@server/number", the engine's form of a call target with its
// secret. Only the number part ever leaves memory.

constexpr size_t kMaxDialStringChars = 127;

// True when the text holds a separator of the dial string (":", "@", "/"): an account,
// PIN or number holding one would split the dial string built from it.
bool SplitsDialString(const std::string& text);

// False (and out untouched) when the result would exceed kMaxDialStringChars.
bool MakeDialString(const std::string& account, const std::string& pin, const std::string& server,
                    const std::string& number, std::string& out);

// The number part of a recent-call entry: what follows the "/" after the server. Entries
// built from these credentials lose exactly that prefix, so a number may hold "/" itself;
// any other entry gives what follows its last "/", which can never reach back into the
// PIN whatever characters the PIN holds.
std::string RecentNumberOf(const std::string& entry, const std::string& account,
                           const std::string& pin, const std::string& server);
