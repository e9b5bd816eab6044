/*
 * Reads and writes the current user's default playback and recording device names in the registry,
 * opening and closing the key on each call.
 */
#include "SoundMapper.h"

#include <windows.h>

#include "RegistryValue.h"

const char kSoundMapperKey[] = "Software\\Microsoft\\Multimedia\\Sound Mapper";

namespace {
void ReadDevice(const char* value, char* name) {
  HKEY key = nullptr;
  // When the key does not open, name keeps what the caller put there, and no error is reported.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSoundMapperKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return;
  ReadRegString(key, value, name, kSoundDeviceNameBytes - 1);
  RegCloseKey(key);
}
}  // namespace

void ReadDefaultPlaybackDevice(char* name) {
  ReadDevice("Playback", name);
}

void ReadDefaultRecordDevice(char* name) {
  ReadDevice("Record", name);
}

bool WriteDefaultDevice(const char* value, const char* name) {
  HKEY key = nullptr;
  // Creates the key if it is missing, so the first write succeeds too.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kSoundMapperKey, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  // The size counts the terminating zero: "Speakers" is stored as 9 bytes.
  LONG result = RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                               static_cast<DWORD>(lstrlenA(name) + 1));
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}
