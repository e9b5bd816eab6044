#include "FirstRun.h"

#include <cstring>

#include "RegistryValue.h"

bool TakeFirstRun(HKEY root, const char* keyPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, keyPath, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return false;
  char run[2] = {};
  // The chain writes only after an exact "0" was read, and a failed write also makes the answer
  // false.
  bool due = ReadRegString(key, "Run", run, 1) == RegRead::Ok && std::strcmp(run, "0") == 0 &&
             WriteRegString(key, "Run", "1");
  RegCloseKey(key);
  return due;
}
