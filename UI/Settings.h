#pragma once
#include <windows.h>

// The dialer's own registry settings under HKEY_CURRENT_USER. Each class is made on the
// stack around one load or save; every operation opens its key and closes it again.
// Loads fill the application state (AppState.h), saves write from it.

extern const char kUserDetailsKey[];    // Software\CorvaneApp\UserDetails
extern const char kAudioDetailsKey[];   // Software\CorvaneApp\AudioDetails
extern const char kVolumeDetailsKey[];  // Software\CorvaneApp\VolumeDetails
extern const char kAppKey[];            // Software\CorvaneApp
extern const char kInstallMarkerKey[];  // Software\QJInstall

constexpr int kDefaultConnection = 1;  // "Modem"
constexpr int kDefaultMicLevel = 169;
constexpr int kDefaultSpeakerVolume = 43253;

// The prefix parameters are accepted for the callers' sake and not used.
class UserDetailsSettings {
public:
  // Account, server, PIN and the two sign-in flags. A string value that is too long or of
  // another type is not taken; a missing one reads as empty.
  bool LoadUserDetails(const char* keyPath, const char* prefix, HKEY root);
  // The PIN is stored protected, and only while "Remember my PIN" is on.
  bool SaveUserDetails(const char* keyPath, const char* prefix, HKEY root);
};

class AudioDetailsSettings {
public:
  bool LoadConnectionSetting(const char* keyPath, HKEY root);
  bool SaveConnectionSetting(const char* keyPath, HKEY root);
};

class VolumeDetailsSettings {
public:
  void SaveDeviceChangeFlag(DWORD value);
  // Sets a flag only when its value reads 1; otherwise leaves it as it is.
  void LoadMuteFlags(bool& micMuted, bool& speakerMuted);
  void SaveMuteFlags(bool micMuted, bool speakerMuted);
  bool LoadVolumes(const char* keyPath, HKEY root);
  // A muted side is saved as 0.
  bool SaveVolumes(const char* keyPath, const char* prefix, HKEY root);
};

// True once when "Run" under kAppKey reads exactly "0", which then becomes "1".
bool CheckFirstRun();
// Creates kInstallMarkerKey; true only when it did not exist before.
bool IsFirstCallRecord();
