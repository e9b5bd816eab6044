#pragma once
#include <cstddef>

// The Windows default wave devices, "Playback" and "Record" under
// HKEY_CURRENT_USER\Software\Microsoft\Multimedia\Sound Mapper.

extern const char kSoundMapperKey[];
constexpr size_t kSoundDeviceNameBytes = 260;

// Copy the device name into name (kSoundDeviceNameBytes bytes); when the key or the value
// is missing or unusable the buffer is left as the caller prepared it.
void ReadDefaultPlaybackDevice(char* name);
void ReadDefaultRecordDevice(char* name);

// Writes the device name as "Playback" or "Record", making the key when there is none yet;
// false when it was not written.
bool WriteDefaultDevice(const char* value, const char* name);
