/*
 * Moves the sign-in, connection, mute and volume settings between the registry and the variables
 * the settings classes refer to. Each of their operations opens its key through a RegKey, which
 * closes it on return. Loading judges values one by one, so a bad value does not spoil the rest:
 * flags drop to 0, levels fall back or are clamped, and unusable text leaves the old text
 * standing. The PIN takes its own path through LoadPin and SavePin, which keep it as a protected
 * binary block. The two functions at the end use the registry as a mark that something has already
 * happened once.
 */
#include "Settings.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "PinProtection.h"
#include "RegistryValue.h"

const char kUserDetailsKey[] = "Software\\CorvaneApp\\UserDetails";
const char kAudioDetailsKey[] = "Software\\CorvaneApp\\AudioDetails";
const char kVolumeDetailsKey[] = "Software\\CorvaneApp\\VolumeDetails";
const char kAppKey[] = "Software\\CorvaneApp";
const char kInstallMarkerKey[] = "Software\\QJInstall";

namespace {
constexpr int kMaxMicLevel = 255;
constexpr int kMaxSpeakerVolume = 65530;

// Owns an open key for the length of one operation.
class RegKey {
public:
  ~RegKey() {
    if (m_key)
      RegCloseKey(m_key);
  }
  bool OpenForReading(HKEY root, const char* path) {
    return RegOpenKeyExA(root, path, 0, KEY_READ, &m_key) == ERROR_SUCCESS;
  }
  bool CreateForWriting(HKEY root, const char* path) {
    return RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, &m_key, nullptr) == ERROR_SUCCESS;
  }
  operator HKEY() const { return m_key; }

private:
  // Closed once, by the destructor. Opening the same object twice would lose the first handle, and
  // copying it would close one handle twice.
  HKEY m_key = nullptr;
};

// out needs room for kUserTextChars + 1 bytes. A missing value empties it, while one of the wrong
// type or too long leaves what it held.
void LoadText(HKEY key, const char* name, char* out) {
  char text[kUserTextChars + 1];
  switch (ReadRegString(key, name, text, kUserTextChars)) {
    case RegRead::Ok:
      std::memcpy(out, text, std::strlen(text) + 1);
      break;
    case RegRead::Missing:
      out[0] = '\0';
      break;
    case RegRead::Unusable:
      break;
  }
}

// Unlike text, a flag that is missing or unusable does not keep its old value but becomes 0. A
// stored number is taken as it is, so 2 stays 2: test against 0, not 1.
void LoadFlag(HKEY key, const char* name, int& flag) {
  DWORD value = 0;
  flag = 0;
  if (ReadRegDword(key, name, value) == RegRead::Ok)
    flag = static_cast<int>(value);
}

// The protected binary form, or a plain string left by an earlier version; true for the
// plain one, which the caller stores again protected.
bool LoadPin(HKEY key, char* pinOut) {
  DWORD type = 0;
  DWORD size = 0;
  LONG rc = RegQueryValueExA(key, "Password", nullptr, &type, nullptr, &size);
  if (rc == ERROR_FILE_NOT_FOUND) {
    pinOut[0] = '\0';
    return false;
  }
  if (rc != ERROR_SUCCESS)
    return false;
  if (type == REG_SZ) {
    LoadText(key, "Password", pinOut);
    return true;
  }
  if (type != REG_BINARY)
    return false;
  std::vector<unsigned char> sealed(size);
  if (RegQueryValueExA(key, "Password", nullptr, &type, sealed.data(), &size) != ERROR_SUCCESS)
    return false;
  // Handled before decryption, because UnprotectPin would fail on an empty block and the old PIN
  // would stay in pinOut instead of being cleared.
  if (size == 0) {
    pinOut[0] = '\0';  // saved while "Remember my PIN" was off
    return false;
  }
  char pin[kUserTextChars + 1];
  // If decryption fails, for instance on a value sealed by another user, pinOut keeps what it had.
  // The local copy is untouched then, so it needs wiping only in here.
  if (UnprotectPin(sealed.data(), size, pin, kUserTextChars)) {
    std::memcpy(pinOut, pin, std::strlen(pin) + 1);
    SecureZeroMemory(pin, sizeof pin);
  }
  return false;
}

// Never in clear: when the PIN is not to be remembered, or cannot be protected, the stored
// value is emptied.
bool SavePin(HKEY key, const char* pin, bool remember) {
  std::vector<unsigned char> sealed;
  // With remembering off, an empty PIN or a refusal by the platform, sealed is empty. The value is
  // still written, with zero bytes, which replaces an older PIN and which LoadPin reads as no PIN.
  if (remember && pin[0] != '\0' && !ProtectPin(pin, sealed))
    sealed.clear();
  return RegSetValueExA(key, "Password", 0, REG_BINARY, sealed.data(),
                        static_cast<DWORD>(sealed.size())) == ERROR_SUCCESS;
}

int LoadLevel(HKEY key, const char* name, int fallback, int maximum) {
  DWORD value = 0;
  if (ReadRegDword(key, name, value) != RegRead::Ok)
    return fallback;
  // Clamped while still unsigned, so a huge number cannot turn negative: with a maximum of 255,
  // both 300 and 0xFFFFFFFF give 255.
  return static_cast<int>(std::min<DWORD>(value, static_cast<DWORD>(maximum)));
}
}  // namespace

// False only when the key cannot be opened, and then no field has changed. Single values that are
// missing or unusable do not make the load fail.
bool UserDetailsSettings::LoadUserDetails(const char* keyPath, const char*, HKEY root) {
  RegKey key;
  if (!key.OpenForReading(root, keyPath))
    return false;
  LoadText(key, "UserName", m_fields.account);
  LoadText(key, "ServerIP", m_fields.server);
  bool plainPin = LoadPin(key, m_fields.pin);
  LoadFlag(key, "AutomaticSignin", *m_fields.autoSignin);
  LoadFlag(key, "RememberPassword", *m_fields.rememberPin);
  // A PIN left in clear by an earlier version does not wait for the next sign-in.
  RegKey writable;
  // The first handle is open for reading only, hence the second. RememberPassword must be loaded
  // by now, as it decides whether the PIN is stored protected or the value is emptied; the PIN in
  // m_fields stays usable either way.
  if (plainPin && writable.CreateForWriting(root, keyPath))
    SavePin(writable, m_fields.pin, *m_fields.rememberPin != 0);
  return true;
}

// The result tells whether the key could be opened or created; the results of the single writes
// are not passed on.
bool UserDetailsSettings::SaveUserDetails(const char* keyPath, const char*, HKEY root) {
  RegKey key;
  if (!key.CreateForWriting(root, keyPath))
    return false;
  WriteRegString(key, "UserName", m_fields.account);
  SavePin(key, m_fields.pin, *m_fields.rememberPin != 0);
  WriteRegString(key, "ServerIP", m_fields.server);
  WriteRegDword(key, "AutomaticSignin", static_cast<DWORD>(*m_fields.autoSignin));
  WriteRegDword(key, "RememberPassword", static_cast<DWORD>(*m_fields.rememberPin));
  return true;
}

bool AudioDetailsSettings::LoadConnectionSetting(const char* keyPath, HKEY root) {
  // Set first, so that a missing key or an unusable value leaves the default and not an earlier
  // setting.
  m_connection = kDefaultConnection;
  RegKey key;
  if (!key.OpenForReading(root, keyPath))
    return false;
  DWORD value = 0;
  if (ReadRegDword(key, "Connection", value) == RegRead::Ok)
    m_connection = static_cast<int>(value);
  return true;
}

bool AudioDetailsSettings::SaveConnectionSetting(const char* keyPath, HKEY root) {
  RegKey key;
  if (!key.CreateForWriting(root, keyPath))
    return false;
  WriteRegDword(key, "Connection", static_cast<DWORD>(m_connection));
  return true;
}

void VolumeDetailsSettings::SaveDeviceChangeFlag(DWORD value) {
  RegKey key;
  if (key.CreateForWriting(HKEY_CURRENT_USER, kVolumeDetailsKey))
    WriteRegDword(key, "DEVICE_CHANGE", value);
}

// Only ever sets a flag to true, so the caller must initialise both. A missing key or value, or a
// number other than 1, leaves the flag as it came in.
void VolumeDetailsSettings::LoadMuteFlags(bool& micMuted, bool& speakerMuted) {
  RegKey key;
  if (!key.OpenForReading(HKEY_CURRENT_USER, kVolumeDetailsKey))
    return;
  DWORD value = 0;
  if (ReadRegDword(key, "SPK_MUTE", value) == RegRead::Ok && value == 1)
    speakerMuted = true;
  if (ReadRegDword(key, "MIC_MUTE", value) == RegRead::Ok && value == 1)
    micMuted = true;
}

void VolumeDetailsSettings::SaveMuteFlags(bool micMuted, bool speakerMuted) {
  RegKey key;
  if (!key.CreateForWriting(HKEY_CURRENT_USER, kVolumeDetailsKey))
    return;
  WriteRegDword(key, "SPK_MUTE", speakerMuted ? 1 : 0);
  WriteRegDword(key, "MIC_MUTE", micMuted ? 1 : 0);
}

// Without the key both levels stay as they are and the result is false; with it, a level whose
// value is missing or unusable gets its default.
bool VolumeDetailsSettings::LoadVolumes(const char* keyPath, HKEY root) {
  RegKey key;
  if (!key.OpenForReading(root, keyPath))
    return false;
  *m_fields.micLevel = LoadLevel(key, "MICVOLUME", kDefaultMicLevel, kMaxMicLevel);
  *m_fields.speakerVolume = LoadLevel(key, "SPKVOLUME", kDefaultSpeakerVolume, kMaxSpeakerVolume);
  return true;
}

bool VolumeDetailsSettings::SaveVolumes(const char* keyPath, const char*, HKEY root) {
  RegKey key;
  if (!key.CreateForWriting(root, keyPath))
    return false;
  // A muted side is stored as 0 whatever its level: a microphone at 169 but muted writes 0.
  // LoadVolumes later takes that 0 as a valid level, not as a reason to use the default.
  WriteRegDword(key, "MICVOLUME", *m_fields.micMuted ? 0 : static_cast<DWORD>(*m_fields.micLevel));
  WriteRegDword(key, "SPKVOLUME", *m_fields.speakerMuted ? 0 : static_cast<DWORD>(*m_fields.speakerVolume));
  return true;
}

// True when "Run" holds "0", which is then changed to "1" so that the next call gives false. A
// missing key or value also gives false.
bool CheckFirstRun() {
  HKEY key = nullptr;
  // Both rights are asked for at once: where the value could not be changed, the open fails and
  // the answer is false, rather than true on each start.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kAppKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) !=
      ERROR_SUCCESS)
    return false;
  char run[2] = {};
  DWORD type = 0;
  DWORD size = sizeof run;
  // Two bytes hold "0" and its zero. A longer string such as "10" needs three and fails the query;
  // a size of 1 admits a "0" stored without its zero.
  bool due = RegQueryValueExA(key, "Run", nullptr, &type, reinterpret_cast<BYTE*>(run), &size) ==
                 ERROR_SUCCESS &&
             type == REG_SZ && run[0] == '0' && (size == 1 || run[1] == '\0');
  if (due)
    WriteRegString(key, "Run", "1");
  RegCloseKey(key);
  return due;
}

// The key's existence is the mark, so asking also sets it: the call that creates the key returns
// true and later ones false for as long as the key remains. A failure to create or open it counts
// as false.
bool IsFirstCallRecord() {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kInstallMarkerKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, &disposition) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return disposition == REG_CREATED_NEW_KEY;
}
