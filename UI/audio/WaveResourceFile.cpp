/*
 * Copies a WAVE resource from the running executable to a file in the user's application data
 * folder, replacing an earlier copy, and hands back a path to it.
 */
#include "WaveResourceFile.h"

#include <shlobj.h>

#include <string>

namespace {
const char kFolder[] = "\\Corvane";
}

bool ExtractWaveResource(const char* fileName, UINT id, char* shortPath) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(id), "WAVE");
  if (!info)
    return false;
  HGLOBAL loaded = LoadResource(module, info);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  DWORD size = SizeofResource(module, info);
  if (!bytes)
    return false;

  char appData[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)))
    return false;
  std::string path = std::string(appData) + kFolder;
  // The result is ignored because the call also fails when the folder already exists; a folder
  // that is really missing makes CreateFileA fail below.
  CreateDirectoryA(path.c_str(), nullptr);
  path += "\\";
  path += fileName;

  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes, size, &written, nullptr) && written == size;
  CloseHandle(file);
  if (!ok)
    return false;

  DWORD length = GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
  // Zero means failure and a larger value means the buffer was too small; either way the long path
  // is given instead, cut to MAX_PATH - 1 characters if needed.
  if (length == 0 || length >= MAX_PATH)
    lstrcpynA(shortPath, path.c_str(), MAX_PATH);
  return true;
}
