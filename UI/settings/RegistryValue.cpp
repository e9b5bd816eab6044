/*
 * Reads registry values into locals, checks their type and size, and only then copies them out, so
 * a failed read leaves the caller's variable as it was. A string takes two queries, one for its
 * size and one for its data.
 */
#include "RegistryValue.h"

#include <cstring>
#include <vector>

RegRead ReadRegString(HKEY key, const char* name, char* out, size_t maxChars) {
  DWORD type = 0;
  DWORD size = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (rc == ERROR_FILE_NOT_FOUND)
    return RegRead::Missing;
  // Other string types, such as REG_EXPAND_SZ, are refused too.
  if (rc != ERROR_SUCCESS || type != REG_SZ)
    return RegRead::Unusable;
  // Stored strings need not be terminated: read into room for one more zero.
  std::vector<char> buffer(size + 1, '\0');
  // The size passed leaves out the spare byte, which therefore stays zero. The value may change
  // between the two queries: a longer one now fails with ERROR_MORE_DATA, and the type is checked
  // again.
  rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
  if (rc != ERROR_SUCCESS || type != REG_SZ)
    return RegRead::Unusable;
  // The text ends at its first zero; stored bytes after that are dropped and do not count towards
  // maxChars.
  size_t length = std::strlen(buffer.data());
  if (length > maxChars)
    return RegRead::Unusable;
  std::memcpy(out, buffer.data(), length + 1);
  return RegRead::Ok;
}

RegRead ReadRegDword(HKEY key, const char* name, DWORD& out) {
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  if (rc == ERROR_FILE_NOT_FOUND)
    return RegRead::Missing;
  // A value marked REG_DWORD can still be stored with fewer than four bytes, so the size is
  // checked as well.
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
    return RegRead::Unusable;
  out = value;
  return RegRead::Ok;
}

bool WriteRegString(HKEY key, const char* name, const char* text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

bool WriteRegDword(HKEY key, const char* name, DWORD value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof value) == ERROR_SUCCESS;
}
