#pragma once
#include <windows.h>

#include <cstddef>

#include "DefaultLevels.h"

// The dialer's own registry settings under HKEY_CURRENT_USER. Each class is made on the
// stack around one load or save, bound to the caller's own fields: loads fill them, saves
// write from them. Every operation opens its key and closes it again.

extern const char kUserDetailsKey[];    // Software\CorvaneApp\UserDetails
extern const char kAudioDetailsKey[];   // Software\CorvaneApp\AudioDetails
extern const char kVolumeDetailsKey[];  // Software\CorvaneApp\VolumeDetails
extern const char kAppKey[];            // Software\CorvaneApp
extern const char kInstallMarkerKey[];  // Software\QJInstall

constexpr int kDefaultConnection = 1;  // "Modem"

// Account, server and PIN are read with at most this many characters; each field the caller
// binds holds at least one more.
constexpr size_t kUserTextChars = 14;

struct UserDetailsFields {
  char* account;
  char* server;
  char* pin;
  int* autoSignin;
  int* rememberPin;
};

struct VolumeFields {
  int* micLevel;      // 0-255
  int* speakerVolume; // 0-65530
  const bool* micMuted;
  const bool* speakerMuted;
};

// The prefix parameters are accepted for the callers' sake and not used.
class UserDetailsSettings {
public:
  explicit UserDetailsSettings(const UserDetailsFields& fields) : m_fields(fields) {}
  // Account, server, PIN and the two sign-in flags. A string value that is too long or of
  // another type is not taken; a missing one reads as empty.
  bool LoadUserDetails(const char* keyPath, const char* prefix, HKEY root);
  // The PIN is stored protected, and only while "Remember my PIN" is on.
  bool SaveUserDetails(const char* keyPath, const char* prefix, HKEY root);

private:
  UserDetailsFields m_fields;
};

class AudioDetailsSettings {
public:
  explicit AudioDetailsSettings(int& connection) : m_connection(connection) {}
  bool LoadConnectionSetting(const char* keyPath, HKEY root);
  bool SaveConnectionSetting(const char* keyPath, HKEY root);

private:
  int& m_connection;
};

class VolumeDetailsSettings {
public:
  explicit VolumeDetailsSettings(const VolumeFields& fields) : m_fields(fields) {}
  void SaveDeviceChangeFlag(DWORD value);
  // Sets a flag only when its value reads 1; otherwise leaves it as it is.
  void LoadMuteFlags(bool& micMuted, bool& speakerMuted);
  void SaveMuteFlags(bool micMuted, bool speakerMuted);
  bool LoadVolumes(const char* keyPath, HKEY root);
  // A muted side is saved as 0.
  bool SaveVolumes(const char* keyPath, const char* prefix, HKEY root);

private:
  VolumeFields m_fields;
};

// True once when "Run" under kAppKey reads exactly "0", which then becomes "1".
bool CheckFirstRun();
// Creates kInstallMarkerKey; true only when it did not exist before.
bool IsFirstCallRecord();
