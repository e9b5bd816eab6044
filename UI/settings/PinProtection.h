#pragma once
#include <cstddef>
#include <vector>

// The stored PIN is encrypted with the platform's per-user data protection: only the same
// user on the same machine can read it back.

// False when the platform refuses; out is then empty.
bool ProtectPin(const char* pin, std::vector<unsigned char>& out);
// False for bytes that do not decrypt for this user, or a PIN longer than maxChars;
// out (maxChars + 1 bytes) is then untouched.
bool UnprotectPin(const unsigned char* data, size_t size, char* out, size_t maxChars);
