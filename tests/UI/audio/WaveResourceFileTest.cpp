/*
 * Checks ExtractWaveResource against the real application-data folder of the user running the
 * tests. The expected bytes are read straight from the executable's resources and compared with
 * the file written, which the first test deletes after each case.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <fstream>
#include <iterator>
#include <string>

#include "WaveResourceFile.h"
#include "resource.h"

namespace {

// The null module means the running executable, so the test program must have the sounds linked
// in. A missing resource gives an empty string, which the caller treats as a failure.
std::string ResourceBytes(UINT id) {
  HRSRC info = FindResourceA(nullptr, MAKEINTRESOURCEA(id), "WAVE");
  if (!info)
    return "";
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, info)));
  return std::string(bytes, SizeofResource(nullptr, info));
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string CorvaneFolder() {
  char appData[MAX_PATH] = {};
  SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
  return std::string(appData) + "\\Corvane";
}

TEST(ExtractWaveResource, WritesTheResourceIntoTheUsersFolderAndGivesItsShortPath) {
  struct {
    const char* file;
    UINT id;
  } cases[] = {{"temp.mid", IDR_WAVE_RING}, {"ding.wav", IDR_WAVE_TEST_SOUND}};
  for (const auto& c : cases) {
    std::string expected = ResourceBytes(c.id);
    ASSERT_FALSE(expected.empty()) << c.id;
    char shortPath[MAX_PATH] = {};
    ASSERT_TRUE(ExtractWaveResource(c.file, c.id, shortPath)) << c.file;
    char longPath[MAX_PATH] = {};
    // A short path may spell folders and file differently, so it is expanded before comparing. The
    // expansion also fails if the file does not exist.
    ASSERT_NE(GetLongPathNameA(shortPath, longPath, MAX_PATH), 0u) << shortPath;
    EXPECT_EQ(std::string(longPath), CorvaneFolder() + "\\" + c.file);
    EXPECT_EQ(FileBytes(shortPath), expected) << c.file;
    // Written again over the old file, not beside it.
    ASSERT_TRUE(ExtractWaveResource(c.file, c.id, shortPath));
    EXPECT_EQ(FileBytes(shortPath), expected);
    DeleteFileA(shortPath);
  }
}

TEST(ExtractWaveResource, AMissingResourceWritesNothing) {
  std::string path = CorvaneFolder() + "\\missing.wav";
  // A file left by an earlier run would make the check at the end fail.
  DeleteFileA(path.c_str());
  char shortPath[MAX_PATH] = "unchanged";
  EXPECT_FALSE(ExtractWaveResource("missing.wav", 9999, shortPath));
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
