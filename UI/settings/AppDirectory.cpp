#include "AppDirectory.h"

#include <windows.h>

#include "PathRules.h"

std::string GetAppDirectory() {
  char path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  path[n < MAX_PATH ? n : MAX_PATH] = '\0';
  return DirectoryOfPath(path);
}
