/*
 * Runs the settings classes against the real registry under HKEY_CURRENT_USER and checks both what
 * they store and what they load back. The settings objects are bound to the variables in held, so
 * a test fills these, saves, resets them and loads, or plants a registry value directly and looks
 * at what the load makes of it. Read shows the stored type and bytes without going through the
 * code under test. The keys and held are shared by all the tests, so the fixture clears both
 * before a test starts.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "RegistryValue.h"
#include "Settings.h"

namespace {
// The fields the settings load into and save from, as the application binds its own.
namespace held {
char account[16];
char pin[16];
char server[256];
int autoSignin;
int rememberPin;
int connection;
int micLevel;
int speakerVolume;
bool micMuted;
bool speakerMuted;
}  // namespace held

// The object gets the addresses of the held fields, so a load writes straight into them and a save
// takes whatever they contain at that moment. One object can therefore be used across a
// ResetState.
UserDetailsSettings UserDetails() {
  return UserDetailsSettings(
      {held::account, held::server, held::pin, &held::autoSignin, &held::rememberPin});
}
AudioDetailsSettings AudioDetails() {
  return AudioDetailsSettings(held::connection);
}
VolumeDetailsSettings VolumeDetails() {
  return VolumeDetailsSettings(
      {&held::micLevel, &held::speakerVolume, &held::micMuted, &held::speakerMuted});
}

// The -7 is a mark that no load in these tests produces: finding it afterwards proves that a load
// left the field alone, while a 0 could be mistaken for a loaded value.
void ResetState() {
  held::account[0] = held::pin[0] = held::server[0] = '\0';
  held::autoSignin = held::rememberPin = 0;
  held::connection = -7;
  held::micLevel = held::speakerVolume = -7;
  held::micMuted = held::speakerMuted = false;
}

// Creates the key if it is missing, so a test can plant a value before any save has run. A failed
// ASSERT_EQ leaves only this helper, not the calling test.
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

// The exists flag tells a value stored with no bytes from a value that is absent; the tests for a
// PIN that is not remembered depend on that difference.
struct RawValue {
  bool exists = false;
  DWORD type = 0;
  std::vector<unsigned char> bytes;
};

// A missing key or value gives exists == false and no test failure, so the caller has to check it.
RawValue Read(const char* path, const char* name) {
  RawValue v;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return v;
  DWORD size = 0;
  // The first query gets the type and size alone, the second fills the buffer made to that size.
  // For an empty value the size is 0 and the second query still succeeds.
  if (RegQueryValueExA(key, name, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
    v.bytes.resize(size);
    v.exists = RegQueryValueExA(key, name, nullptr, &v.type, v.bytes.data(), &size) ==
               ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return v;
}

// A missing value or another type is reported as a failure and gives 0, so a check that expects 0
// cannot pass unnoticed on an absent value.
DWORD ReadDword(const char* path, const char* name) {
  RawValue v = Read(path, name);
  EXPECT_TRUE(v.exists && v.type == REG_DWORD) << name;
  DWORD d = 0;
  if (v.bytes.size() == sizeof d)
    std::memcpy(&d, v.bytes.data(), sizeof d);
  return d;
}

// The bytes go into a std::string by range, so zero bytes among them do not end the search early.
bool Contains(const std::vector<unsigned char>& bytes, const char* text) {
  std::string hay(bytes.begin(), bytes.end());
  return hay.find(text) != std::string::npos;
}

class Settings : public testing::Test {
protected:
  // Registry keys outlive the process, so they are deleted here too, in case an earlier run ended
  // before its TearDown. The results are ignored because the keys are often not there.
  void SetUp() override {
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
  AudioDetailsSettings audio = AudioDetails();
  EXPECT_FALSE(audio.LoadConnectionSetting(kAudioDetailsKey, HKEY_CURRENT_USER));
  // Although the load returns false for the missing key, it still sets the connection to 1; the
  // volumes below behave differently and stay untouched.
  EXPECT_EQ(held::connection, 1);

  VolumeDetailsSettings volumes = VolumeDetails();
  EXPECT_FALSE(volumes.LoadVolumes(kVolumeDetailsKey, HKEY_CURRENT_USER));
  EXPECT_EQ(held::micLevel, -7) << "the caller sets the defaults when the key is missing";
  volumes.LoadMuteFlags(held::micMuted, held::speakerMuted);
  EXPECT_FALSE(held::micMuted);
  EXPECT_FALSE(held::speakerMuted);
  // Saving this flag creates the volume key without any level in it, which sets up the next load:
  // it returns true because the key exists, and fills in 169 and 43253.
  volumes.SaveDeviceChangeFlag(0);
  EXPECT_EQ(ReadDword(kVolumeDetailsKey, "DEVICE_CHANGE"), 0u);
  // The key exists now: missing values take their defaults.
  EXPECT_TRUE(volumes.LoadVolumes(kVolumeDetailsKey, HKEY_CURRENT_USER));
  EXPECT_EQ(held::micLevel, 169);
  EXPECT_EQ(held::speakerVolume, 43253);

  // No "Run" value at all does not count as a first run; FirstRunMarker shows that the value must
  // be there and be "0".
  EXPECT_FALSE(CheckFirstRun());
  UserDetailsSettings user = UserDetails();
  EXPECT_FALSE(user.LoadUserDetails(kUserDetailsKey, "OptionsGeneral", HKEY_CURRENT_USER));
}

TEST_F(Settings, UserDetailsRoundTripKeepsThePinProtected) {
  std::strcpy(held::account, "10012345");
  std::strcpy(held::pin, "73915");
  std::strcpy(held::server, "127.0.0.1:4570");
  held::autoSignin = 1;
  held::rememberPin = 1;
  UserDetailsSettings user = UserDetails();
  ASSERT_TRUE(user.SaveUserDetails(kUserDetailsKey, "OptionsGeneral", HKEY_CURRENT_USER));

  RawValue stored = Read(kUserDetailsKey, "Password");
  ASSERT_TRUE(stored.exists);
  EXPECT_EQ(stored.type, static_cast<DWORD>(REG_BINARY));
  EXPECT_FALSE(stored.bytes.empty());
  EXPECT_FALSE(Contains(stored.bytes, "73915"));

  // Clears the fields the save was made from, so the values checked below can have come only from
  // the registry.
  ResetState();
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "OptionsGeneral", HKEY_CURRENT_USER));
  EXPECT_STREQ(held::account, "10012345");
  EXPECT_STREQ(held::pin, "73915");
  EXPECT_STREQ(held::server, "127.0.0.1:4570");
  EXPECT_EQ(held::autoSignin, 1);
  EXPECT_EQ(held::rememberPin, 1);
}

TEST_F(Settings, LegacyPlainPinIsReadAndStoredProtectedAtOnce) {
  SetString(kUserDetailsKey, "Password", "4321");
  SetDword(kUserDetailsKey, "RememberPassword", 1);
  UserDetailsSettings user = UserDetails();
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "OptionsGeneral", HKEY_CURRENT_USER));
  EXPECT_STREQ(held::pin, "4321");

  // No save in between: reading it was enough.
  RawValue stored = Read(kUserDetailsKey, "Password");
  EXPECT_EQ(stored.type, static_cast<DWORD>(REG_BINARY));
  EXPECT_FALSE(stored.bytes.empty());
  EXPECT_FALSE(Contains(stored.bytes, "4321"));
  held::pin[0] = '\0';
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "OptionsGeneral", HKEY_CURRENT_USER));
  EXPECT_STREQ(held::pin, "4321");

  // Not remembered: the clear value goes, and nothing takes its place.
  SetString(kUserDetailsKey, "Password", "8642");
  SetDword(kUserDetailsKey, "RememberPassword", 0);
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "OptionsGeneral", HKEY_CURRENT_USER));
  stored = Read(kUserDetailsKey, "Password");
  EXPECT_EQ(stored.type, static_cast<DWORD>(REG_BINARY));
  EXPECT_TRUE(stored.bytes.empty());
}

TEST_F(Settings, PinNotRememberedEmptiesTheStoredValue) {
  std::strcpy(held::pin, "555");
  held::rememberPin = 1;
  UserDetailsSettings user = UserDetails();
  ASSERT_TRUE(user.SaveUserDetails(kUserDetailsKey, "OptionsGeneral", HKEY_CURRENT_USER));
  held::rememberPin = 0;
  held::autoSignin = 0;
  // The second save must overwrite the PIN stored by the first: the value stays in the key but has
  // no bytes.
  ASSERT_TRUE(user.SaveUserDetails(kUserDetailsKey, "OptionsGeneral", HKEY_CURRENT_USER));
  RawValue stored = Read(kUserDetailsKey, "Password");
  ASSERT_TRUE(stored.exists);
  EXPECT_TRUE(stored.bytes.empty());
  // An empty stored value clears the PIN in memory, unlike a value of the wrong type or one that
  // does not decrypt, which leaves it alone.
  std::strcpy(held::pin, "stale");
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "OptionsGeneral", HKEY_CURRENT_USER));
  EXPECT_STREQ(held::pin, "");
  EXPECT_EQ(held::rememberPin, 0);
}

TEST_F(Settings, UnusableTextValuesAreNotTaken) {
  UserDetailsSettings user = UserDetails();
  // 14 characters fit; 15 do not and leave the previous account.
  SetString(kUserDetailsKey, "UserName", "12345678901234");
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "", HKEY_CURRENT_USER));
  EXPECT_STREQ(held::account, "12345678901234");
  SetString(kUserDetailsKey, "UserName", "123456789012345");
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "", HKEY_CURRENT_USER));
  EXPECT_STREQ(held::account, "12345678901234");

  // A number where a string belongs is not taken either; a missing value reads empty.
  std::strcpy(held::server, "previous");
  SetDword(kUserDetailsKey, "ServerIP", 42);
  // The PIN is normally text or protected bytes, so a number is a third type, which the load must
  // pass over while still returning true.
  SetDword(kUserDetailsKey, "Password", 1234);
  std::strcpy(held::pin, "kept");
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "", HKEY_CURRENT_USER));
  EXPECT_STREQ(held::server, "previous");
  EXPECT_STREQ(held::pin, "kept");
  RegDeleteKeyValueA(HKEY_CURRENT_USER, kUserDetailsKey, "ServerIP");
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "", HKEY_CURRENT_USER));
  EXPECT_STREQ(held::server, "");

  // Protected bytes that do not decrypt leave the PIN as it was.
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kUserDetailsKey, 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  const BYTE junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  RegSetValueExA(key, "Password", 0, REG_BINARY, junk, sizeof junk);
  RegCloseKey(key);
  // The load as a whole still succeeds: true says that the key was there, not that each value in
  // it was usable.
  ASSERT_TRUE(user.LoadUserDetails(kUserDetailsKey, "", HKEY_CURRENT_USER));
  EXPECT_STREQ(held::pin, "kept");
}

TEST_F(Settings, ClosingWhileMutedStoresLevelZero) {
  held::micLevel = 200;
  held::speakerVolume = 30000;
  held::micMuted = true;
  VolumeDetailsSettings volumes = VolumeDetails();
  // The level in memory is 200, but the mute flag makes the save write 0 for the microphone. The
  // speaker is not muted and keeps its 30000.
  ASSERT_TRUE(volumes.SaveVolumes(kVolumeDetailsKey, "OptionsVolume", HKEY_CURRENT_USER));
  volumes.SaveMuteFlags(held::micMuted, held::speakerMuted);
  EXPECT_EQ(ReadDword(kVolumeDetailsKey, "MICVOLUME"), 0u);
  EXPECT_EQ(ReadDword(kVolumeDetailsKey, "MIC_MUTE"), 1u);
  EXPECT_EQ(ReadDword(kVolumeDetailsKey, "SPKVOLUME"), 30000u);
  EXPECT_EQ(ReadDword(kVolumeDetailsKey, "SPK_MUTE"), 0u);

  ResetState();
  ASSERT_TRUE(volumes.LoadVolumes(kVolumeDetailsKey, HKEY_CURRENT_USER));
  volumes.LoadMuteFlags(held::micMuted, held::speakerMuted);
  EXPECT_TRUE(held::micMuted);
  EXPECT_FALSE(held::speakerMuted);
  // The level from before the mute is not stored anywhere the load looks, so the next run starts
  // with 0 and the mute flag set.
  EXPECT_EQ(held::micLevel, 0);
  EXPECT_EQ(held::speakerVolume, 30000);
}

TEST_F(Settings, NumberValuesOfOtherTypesOrRangesFallBack) {
  SetString(kVolumeDetailsKey, "MICVOLUME", "200");
  // A number above the range is cut to the top, 70000 to 65530, whereas the text in MICVOLUME is
  // ignored and gives the default 169.
  SetDword(kVolumeDetailsKey, "SPKVOLUME", 70000);
  SetDword(kVolumeDetailsKey, "SPK_MUTE", 2);  // only 1 means muted
  SetString(kVolumeDetailsKey, "MIC_MUTE", "1");
  VolumeDetailsSettings volumes = VolumeDetails();
  ASSERT_TRUE(volumes.LoadVolumes(kVolumeDetailsKey, HKEY_CURRENT_USER));
  EXPECT_EQ(held::micLevel, 169);
  EXPECT_EQ(held::speakerVolume, 65530);
  volumes.LoadMuteFlags(held::micMuted, held::speakerMuted);
  EXPECT_FALSE(held::micMuted);
  EXPECT_FALSE(held::speakerMuted);

  // The text "0" is not read as the number 0: the connection falls back to 1, as with a missing
  // key, but the load returns true because the key exists.
  SetString(kAudioDetailsKey, "Connection", "0");
  AudioDetailsSettings audio = AudioDetails();
  EXPECT_TRUE(audio.LoadConnectionSetting(kAudioDetailsKey, HKEY_CURRENT_USER));
  EXPECT_EQ(held::connection, 1);
  held::connection = 0;
  ASSERT_TRUE(audio.SaveConnectionSetting(kAudioDetailsKey, HKEY_CURRENT_USER));
  // The 5 differs from both the saved 0 and the default 1, so the 0 found afterwards must come
  // from the stored value.
  held::connection = 5;
  EXPECT_TRUE(audio.LoadConnectionSetting(kAudioDetailsKey, HKEY_CURRENT_USER));
  EXPECT_EQ(held::connection, 0);
}

TEST_F(Settings, FirstRunMarker) {
  struct Case {
    const char* run;  // nullptr: a number value
    bool due;
  };
  // The match is on the exact text: "00", an empty string and a DWORD 0 all look like zero or
  // nothing, yet none of them makes the first run due.
  for (const Case& c : {Case{"0", true}, Case{"00", false}, Case{"1", false}, Case{"", false},
                        Case{nullptr, false}}) {
    // Starts each case from an absent key, so the "1" written by the first case cannot affect the
    // later ones.
    RegDeleteTreeA(HKEY_CURRENT_USER, kAppKey);
    if (c.run)
      SetString(kAppKey, "Run", c.run);
    else
      SetDword(kAppKey, "Run", 0);
    EXPECT_EQ(CheckFirstRun(), c.due) << (c.run ? c.run : "number");
    if (c.due) {
      RawValue after = Read(kAppKey, "Run");
      // The length of 2 takes in the terminating zero, which is part of the stored string's bytes.
      // A plain "1" would be one byte short and never match.
      EXPECT_EQ(std::string(after.bytes.begin(), after.bytes.end()), std::string("1", 2));
      EXPECT_FALSE(CheckFirstRun()) << "the wizard runs once";
    }
  }
}

TEST_F(Settings, InstallMarkerReportsOnlyTheFirstCreation) {
  // The first call itself leaves the marker behind, so asking changes the answer: true once, then
  // false. The first result depends on SetUp having deleted the marker key.
  EXPECT_TRUE(IsFirstCallRecord());
  EXPECT_FALSE(IsFirstCallRecord());
  EXPECT_FALSE(IsFirstCallRecord());
}
