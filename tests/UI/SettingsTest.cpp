/*
 * Checks how settings travel between the g_ globals and the registry under HKEY_CURRENT_USER,
 * including values that are missing, of the wrong type, too long or out of range. SetString and
 * SetDword plant input, the load and save calls run on it, and Read looks at the stored bytes
 * directly, so a save is not judged by its own loader. The globals are shared by the tests, so the
 * fixture deletes the keys and resets the globals before each of its tests. The sound mapper test
 * runs without the fixture and clears its own two values.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "AppState.h"
#include "RegistryValue.h"
#include "Settings.h"
#include "SoundMapper.h"

namespace {
// None of the loads tested here yields -7, so a number still at -7 was not touched, while a
// default such as 1 or 169 must have been written by the load.
void ResetState() {
  g_szAccount[0] = g_szPin[0] = g_szServer[0] = '\0';
  g_bAutoSignin = g_bRememberPin = 0;
  g_nConnection = -7;
  g_nMicLevel = g_nSpeakerVolume = -7;
  g_bMicMuted = g_bSpeakerMuted = false;
}

// Creates the key when it is missing. A failed ASSERT_EQ returns from this helper only: the test
// is marked failed but its body goes on.
void SetString(const char* path, const char* name, const std::string& text) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  WriteRegString(key, name, text.c_str());
  RegCloseKey(key);
}

void SetDword(const char* path, const char* name, DWORD value) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  WriteRegDword(key, name, value);
  RegCloseKey(key);
}

// An absent value has exists false; a value stored with no data has exists true and empty bytes.
// The PIN tests depend on telling the two apart.
struct RawValue {
  bool exists = false;
  DWORD type = 0;
  std::vector<unsigned char> bytes;
};

// Asks for the size first, then fetches the data into a buffer of that size. A missing key or
// value comes back with exists false.
RawValue Read(const char* path, const char* name) {
  RawValue v;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return v;
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
    v.bytes.resize(size);
    // For a value of zero length data() may be null; the query then still succeeds, so the value
    // counts as existing with no bytes.
    v.exists = RegQueryValueExA(key, name, nullptr, &v.type, v.bytes.data(), &size) ==
               ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return v;
}

// A missing value gives 0, but the expectation has already failed by then, so a check against 0u
// cannot pass by accident.
DWORD ReadDword(const char* path, const char* name) {
  RawValue v = Read(path, name);
  EXPECT_TRUE(v.exists && v.type == REG_DWORD) << name;
  DWORD d = 0;
  if (v.bytes.size() == sizeof d)
    std::memcpy(&d, v.bytes.data(), sizeof d);
  return d;
}

// Searches the whole byte range, so zero bytes inside protected data do not end the search early.
bool Contains(const std::vector<unsigned char>& bytes, const char* text) {
  std::string hay(bytes.begin(), bytes.end());
  return hay.find(text) != std::string::npos;
}

class Settings : public testing::Test {
protected:
  void SetUp() override {
    // Cleaning here as well as in TearDown covers keys left by a run that was cut short. The
    // result is ignored because the key is normally absent.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\CorvaneApp");
    RegDeleteTreeA(HKEY_CURRENT_USER, kInstallMarkerKey);
    ResetState();
  }
  void TearDown() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\CorvaneApp");
    RegDeleteTreeA(HKEY_CURRENT_USER, kInstallMarkerKey);
  }
};
}  // namespace

TEST_F(Settings, FirstStartWithNoKeys) {
  AudioDetailsSettings audio;
  // A missing key returns false yet still sets the connection to 1, unlike LoadVolumes below,
  // which leaves its globals alone.
  EXPECT_FALSE(audio.LoadConnectionSetting(kAudioDetailsKey, HKEY_CURRENT_USER));
  EXPECT_EQ(g_nConnection, 1);

  VolumeDetailsSettings volumes;
  EXPECT_FALSE(volumes.LoadVolumes(kVolumeDetailsKey, HKEY_CURRENT_USER));
  EXPECT_EQ(g_nMicLevel, -7) << "the caller sets the defaults when the key is missing";
  volumes.LoadMuteFlags(g_bMicMuted, g_bSpeakerMuted);
  EXPECT_FALSE(g_bMicMuted);
  EXPECT_FALSE(g_bSpeakerMuted);
  // Saving this flag creates the volume key, which is why the next LoadVolumes returns true though
  // no level is stored.
  volumes.SaveDeviceChangeFlag(0);
  EXPECT_EQ(ReadDword(kVolumeDetailsKey, "DEVICE_CHANGE"), 0u);
  // The key exists now: missing values take their defaults.
  EXPECT_TRUE(volumes.LoadVolumes(kVolumeDetailsKey, HKEY_CURRENT_USER));
  EXPECT_EQ(g_nMicLevel, 169);
  EXPECT_EQ(g_nSpeakerVolume, 43253);

  // No Run value has been stored, and an absent value does not count as a first run.
  EXPECT_FALSE(CheckFirstRun());
  UserDetailsSettings user;
  EXPECT_FALSE(user.LoadUserDetails(kUserDetailsKey, "OptionsGeneral", HKEY_CURRENT_USER));
}

TEST_F(Settings, UserDetailsRoundTripKeepsThePinProtected) {
  std::strcpy(g_szAccount, "10012345");
  std::strcpy(g_szPin, "73915");
  std::strcpy(g_szServer, "127.0.0.1:4570");
  g_bAutoSignin = 1;
  g_bRememberPin = 1;
  UserDetailsSettings user;
  ASSERT_TRUE(user.SaveUserDetails(kUserDetailsKey, "OptionsGeneral", HKEY_CURRENT_USER));

  RawValue stored = Read(kUserDetailsKey, "Password");
  ASSERT_TRUE(stored.exists);
  EXPECT_EQ(stored.type, static_cast<DWORD>(REG_BINARY));
  EXPECT_FALSE(stored.bytes.empty());
  EXPECT_FALSE(Contains(stored.bytes, "73915"));

  // Without this reset the globals would still hold the saved values, and the checks below would
  // pass even if the load did nothing.
  ResetState();
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "OptionsGeneral", HKEY_CURRENT_USER));
  EXPECT_STREQ(g_szAccount, "10012345");
  EXPECT_STREQ(g_szPin, "73915");
  EXPECT_STREQ(g_szServer, "127.0.0.1:4570");
  EXPECT_EQ(g_bAutoSignin, 1);
  EXPECT_EQ(g_bRememberPin, 1);
}

TEST_F(Settings, LegacyPlainPinIsReadAndStoredProtectedAtOnce) {
  SetString(kUserDetailsKey, "Password", "4321");
  // This flag decides what the load does with the clear PIN: 1 rewrites it protected, 0 replaces
  // it with an empty value.
  SetDword(kUserDetailsKey, "RememberPassword", 1);
  UserDetailsSettings user;
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "OptionsGeneral", HKEY_CURRENT_USER));
  EXPECT_STREQ(g_szPin, "4321");

  // No save in between: reading it was enough.
  RawValue stored = Read(kUserDetailsKey, "Password");
  EXPECT_EQ(stored.type, static_cast<DWORD>(REG_BINARY));
  EXPECT_FALSE(stored.bytes.empty());
  EXPECT_FALSE(Contains(stored.bytes, "4321"));
  // Emptied so that the second load has to recover the PIN from the protected bytes.
  g_szPin[0] = '\0';
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "OptionsGeneral", HKEY_CURRENT_USER));
  EXPECT_STREQ(g_szPin, "4321");

  // Not remembered: the clear value goes, and nothing takes its place.
  SetString(kUserDetailsKey, "Password", "8642");
  SetDword(kUserDetailsKey, "RememberPassword", 0);
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "OptionsGeneral", HKEY_CURRENT_USER));
  stored = Read(kUserDetailsKey, "Password");
  // Read leaves the type at 0 for a missing value, so this also shows that the value was emptied
  // and not deleted.
  EXPECT_EQ(stored.type, static_cast<DWORD>(REG_BINARY));
  EXPECT_TRUE(stored.bytes.empty());
}

// The first save stores a protected PIN, so the second, with remembering off, has something to
// wipe. The value stays in place with zero length.
TEST_F(Settings, PinNotRememberedEmptiesTheStoredValue) {
  std::strcpy(g_szPin, "555");
  g_bRememberPin = 1;
  UserDetailsSettings user;
  ASSERT_TRUE(user.SaveUserDetails(kUserDetailsKey, "OptionsGeneral", HKEY_CURRENT_USER));
  g_bRememberPin = 0;
  g_bAutoSignin = 0;
  ASSERT_TRUE(user.SaveUserDetails(kUserDetailsKey, "OptionsGeneral", HKEY_CURRENT_USER));
  RawValue stored = Read(kUserDetailsKey, "Password");
  ASSERT_TRUE(stored.exists);
  EXPECT_TRUE(stored.bytes.empty());
  // An empty stored value must clear the PIN in memory. That differs from an unusable value, which
  // leaves the old PIN standing.
  std::strcpy(g_szPin, "stale");
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "OptionsGeneral", HKEY_CURRENT_USER));
  EXPECT_STREQ(g_szPin, "");
  EXPECT_EQ(g_bRememberPin, 0);
}

TEST_F(Settings, UnusableTextValuesAreNotTaken) {
  UserDetailsSettings user;
  // 14 characters fit; 15 do not and leave the previous account.
  SetString(kUserDetailsKey, "UserName", "12345678901234");
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "", HKEY_CURRENT_USER));
  EXPECT_STREQ(g_szAccount, "12345678901234");
  // The load still succeeds as a whole; just this field is skipped, so the account keeps the 14
  // characters read a moment ago.
  SetString(kUserDetailsKey, "UserName", "123456789012345");
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "", HKEY_CURRENT_USER));
  EXPECT_STREQ(g_szAccount, "12345678901234");

  // A number where a string belongs is not taken either; a missing value reads empty.
  std::strcpy(g_szServer, "previous");
  SetDword(kUserDetailsKey, "ServerIP", 42);
  SetDword(kUserDetailsKey, "Password", 1234);
  std::strcpy(g_szPin, "kept");
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "", HKEY_CURRENT_USER));
  EXPECT_STREQ(g_szServer, "previous");
  EXPECT_STREQ(g_szPin, "kept");
  // Absent and unusable differ: with the number 42 stored the server stayed "previous", with no
  // value at all it becomes empty.
  RegDeleteKeyValueA(HKEY_CURRENT_USER, kUserDetailsKey, "ServerIP");
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "", HKEY_CURRENT_USER));
  EXPECT_STREQ(g_szServer, "");

  // Protected bytes that do not decrypt leave the PIN as it was.
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kUserDetailsKey, 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  // The type is right this time, so the load gets past the type check and fails at decryption.
  const BYTE junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  RegSetValueExA(key, "Password", 0, REG_BINARY, junk, sizeof junk);
  RegCloseKey(key);
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "", HKEY_CURRENT_USER));
  EXPECT_STREQ(g_szPin, "kept");
}

// With the microphone muted, its level of 200 is stored as 0, while the unmuted speaker keeps
// 30000. After a reload the mute flag is back but the 200 is not.
TEST_F(Settings, ClosingWhileMutedStoresLevelZero) {
  g_nMicLevel = 200;
  g_nSpeakerVolume = 30000;
  g_bMicMuted = true;
  VolumeDetailsSettings volumes;
  ASSERT_TRUE(volumes.SaveVolumes(kVolumeDetailsKey, "OptionsVolume", HKEY_CURRENT_USER));
  volumes.SaveMuteFlags(g_bMicMuted, g_bSpeakerMuted);
  EXPECT_EQ(ReadDword(kVolumeDetailsKey, "MICVOLUME"), 0u);
  EXPECT_EQ(ReadDword(kVolumeDetailsKey, "MIC_MUTE"), 1u);
  EXPECT_EQ(ReadDword(kVolumeDetailsKey, "SPKVOLUME"), 30000u);
  EXPECT_EQ(ReadDword(kVolumeDetailsKey, "SPK_MUTE"), 0u);

  // Sets both mute flags to false and the levels to -7, so the values checked next must come from
  // the registry.
  ResetState();
  ASSERT_TRUE(volumes.LoadVolumes(kVolumeDetailsKey, HKEY_CURRENT_USER));
  volumes.LoadMuteFlags(g_bMicMuted, g_bSpeakerMuted);
  EXPECT_TRUE(g_bMicMuted);
  EXPECT_FALSE(g_bSpeakerMuted);
  EXPECT_EQ(g_nMicLevel, 0);
  EXPECT_EQ(g_nSpeakerVolume, 30000);
}

// Text is not converted to a number: "200" gives the default 169, not 200. A number that is too
// large is limited instead of replaced: 70000 becomes 65530, not the default 43253.
TEST_F(Settings, NumberValuesOfOtherTypesOrRangesFallBack) {
  SetString(kVolumeDetailsKey, "MICVOLUME", "200");
  SetDword(kVolumeDetailsKey, "SPKVOLUME", 70000);
  SetDword(kVolumeDetailsKey, "SPK_MUTE", 2);  // only 1 means muted
  SetString(kVolumeDetailsKey, "MIC_MUTE", "1");
  VolumeDetailsSettings volumes;
  ASSERT_TRUE(volumes.LoadVolumes(kVolumeDetailsKey, HKEY_CURRENT_USER));
  EXPECT_EQ(g_nMicLevel, 169);
  EXPECT_EQ(g_nSpeakerVolume, 65530);
  volumes.LoadMuteFlags(g_bMicMuted, g_bSpeakerMuted);
  EXPECT_FALSE(g_bMicMuted);
  EXPECT_FALSE(g_bSpeakerMuted);

  // The text "0" is not taken as 0, so the connection falls back to 1; the load returns true
  // because the key exists.
  SetString(kAudioDetailsKey, "Connection", "0");
  AudioDetailsSettings audio;
  EXPECT_TRUE(audio.LoadConnectionSetting(kAudioDetailsKey, HKEY_CURRENT_USER));
  EXPECT_EQ(g_nConnection, 1);
  g_nConnection = 0;
  ASSERT_TRUE(audio.SaveConnectionSetting(kAudioDetailsKey, HKEY_CURRENT_USER));
  // Neither the saved 0 nor the default 1, so reading 0 proves that the saved number replaced the
  // text value.
  g_nConnection = 5;
  EXPECT_TRUE(audio.LoadConnectionSetting(kAudioDetailsKey, HKEY_CURRENT_USER));
  EXPECT_EQ(g_nConnection, 0);
}

// The first run is due just for the exact text "0"; "00", an empty text and the number 0 are not.
TEST_F(Settings, FirstRunMarker) {
  struct Case {
    const char* run;  // nullptr: a number value
    bool due;
  };
  for (const Case& c : {Case{"0", true}, Case{"00", false}, Case{"1", false}, Case{"", false},
                        Case{nullptr, false}}) {
    // Removes what the previous case left, including the "1" that a due check writes.
    RegDeleteTreeA(HKEY_CURRENT_USER, kAppKey);
    if (c.run)
      SetString(kAppKey, "Run", c.run);
    else
      SetDword(kAppKey, "Run", 0);
    EXPECT_EQ(CheckFirstRun(), c.due) << (c.run ? c.run : "number");
    if (c.due) {
      RawValue after = Read(kAppKey, "Run");
      // Two bytes, '1' and its terminating zero: the stored text must include the terminator.
      EXPECT_EQ(std::string(after.bytes.begin(), after.bytes.end()), std::string("1", 2));
      EXPECT_FALSE(CheckFirstRun()) << "the wizard runs once";
    }
  }
}

// SetUp removed the marker key, so the first call finds none and returns true; the later calls
// find it.
TEST_F(Settings, InstallMarkerReportsOnlyTheFirstCreation) {
  EXPECT_TRUE(IsFirstCallRecord());
  EXPECT_FALSE(IsFirstCallRecord());
  EXPECT_FALSE(IsFirstCallRecord());
}

TEST(SoundMapper, ReadersCopyOnlyUsableNames) {
  RegDeleteKeyValueA(HKEY_CURRENT_USER, kSoundMapperKey, "Playback");
  RegDeleteKeyValueA(HKEY_CURRENT_USER, kSoundMapperKey, "Record");
  // Filled beforehand so that a reader which finds no usable name can be seen to leave the buffer
  // alone.
  char name[kSoundDeviceNameBytes] = "prepared";
  ReadDefaultPlaybackDevice(name);
  EXPECT_STREQ(name, "prepared");

  SetString(kSoundMapperKey, "Playback", "USB Phone Speaker");
  SetString(kSoundMapperKey, "Record", std::string(300, 'r'));
  ReadDefaultPlaybackDevice(name);
  EXPECT_STREQ(name, "USB Phone Speaker");
  ReadDefaultRecordDevice(name);
  EXPECT_STREQ(name, "USB Phone Speaker") << "an over-long name must not overrun the buffer";

  // 259 characters plus the terminator take 260 bytes, and a name of that length is still copied
  // whole.
  SetString(kSoundMapperKey, "Record", std::string(259, 'r'));
  ReadDefaultRecordDevice(name);
  EXPECT_EQ(std::string(name), std::string(259, 'r'));
  RegDeleteKeyValueA(HKEY_CURRENT_USER, kSoundMapperKey, "Playback");
  RegDeleteKeyValueA(HKEY_CURRENT_USER, kSoundMapperKey, "Record");
}
