/*
 * Stores device names in the current user's registry and checks that the readers copy only names
 * that are present and fit the buffer. One buffer serves all steps, so an untouched buffer shows
 * as the previous step's text. The two values are deleted before and after.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "SoundMapper.h"

namespace {
void SetName(const char* name, const std::string& text) {
  // The size of a REG_SZ value includes the terminator.
  ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, kSoundMapperKey, name, REG_SZ, text.c_str(),
                            static_cast<DWORD>(text.size() + 1)),
            ERROR_SUCCESS);
}
}  // namespace

TEST(SoundMapper, ReadersCopyOnlyUsableNames) {
  RegDeleteKeyValueA(HKEY_CURRENT_USER, kSoundMapperKey, "Playback");
  RegDeleteKeyValueA(HKEY_CURRENT_USER, kSoundMapperKey, "Record");
  char name[kSoundDeviceNameBytes] = "prepared";
  ReadDefaultPlaybackDevice(name);
  EXPECT_STREQ(name, "prepared");

  SetName("Playback", "USB Phone Speaker");
  SetName("Record", std::string(300, 'r'));
  ReadDefaultPlaybackDevice(name);
  EXPECT_STREQ(name, "USB Phone Speaker");
  ReadDefaultRecordDevice(name);
  EXPECT_STREQ(name, "USB Phone Speaker") << "an over-long name must not overrun the buffer";

  SetName("Record", std::string(259, 'r'));
  ReadDefaultRecordDevice(name);
  EXPECT_EQ(std::string(name), std::string(259, 'r'));
  RegDeleteKeyValueA(HKEY_CURRENT_USER, kSoundMapperKey, "Playback");
  RegDeleteKeyValueA(HKEY_CURRENT_USER, kSoundMapperKey, "Record");
}
