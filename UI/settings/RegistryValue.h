#pragma once
#include <windows.h>

#include <cstddef>

// Typed reads and writes of single registry values on an open key.

enum class RegRead {
  Ok,
  Missing,   // no such value
  Unusable,  // wrong type, too long, or unreadable: the caller keeps what it had
};

// A REG_SZ of at most maxChars characters into out (maxChars + 1 bytes).
RegRead ReadRegString(HKEY key, const char* name, char* out, size_t maxChars);
// A REG_DWORD.
RegRead ReadRegDword(HKEY key, const char* name, DWORD& out);

// A REG_SZ whose stored length includes the terminating zero.
bool WriteRegString(HKEY key, const char* name, const char* text);
bool WriteRegDword(HKEY key, const char* name, DWORD value);
