/*
 * Exercises the readers of "Phone.ini" and the saving and loading of recent numbers against a real
 * file in the program's folder. The fixture deletes that file before and after each test, so a
 * test sees only what it wrote itself. Set and Get reach the file through the profile API,
 * independently of the functions under test, and FileText gives its raw bytes. The recent-number
 * tests build full dial strings, save them, and load them into a second list.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "AppDirectory.h"
#include "DialNumber.h"
#include "PhoneIni.h"
#include "RecentCallList.h"
#include "ServiceDefaults.h"

namespace {
// "Phone.ini" lives beside the test program; each test starts without one.
class PhoneIni : public testing::Test {
protected:
  void SetUp() override {
    m_dir = GetAppDirectory();
    DeleteFileA((m_dir + "\\Phone.ini").c_str());
  }
  void TearDown() override { DeleteFileA((m_dir + "\\Phone.ini").c_str()); }
  void Set(const char* key, const char* value) {
    // The full path matters: given a bare file name, this API would use the Windows folder. The
    // file is created if missing.
    WritePrivateProfileStringA("quillora", key, value, PhoneIniPath().c_str());
  }
  std::string Get(const char* key) {
    char value[256] = {};
    GetPrivateProfileStringA("quillora", key, "<none>", value, sizeof value,
                             PhoneIniPath().c_str());
    return value;
  }
  std::string FileText() {
    std::ifstream in(PhoneIniPath(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string m_dir;
};

const char kAccount[] = "10012345";
const char kServer[] = "127.0.0.1:4570";
}  // namespace

TEST_F(PhoneIni, IsReadFromTheProgramsFolderWhateverTheCurrentFolder) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string elsewhere = std::string(temp) + "quillora-phoneini-" +
                          std::to_string(GetCurrentProcessId());
  CreateDirectoryA(elsewhere.c_str(), nullptr);
  // A decoy with another address in the current folder: reading it instead would give
  // "planted.example".
  WritePrivateProfileStringA("quillora", "SERVERIP", "planted.example",
                             (elsewhere + "\\Phone.ini").c_str());
  char previous[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof previous, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.c_str()));
  Set("SERVERIP", "voice.example");

  // Both reads must come before the current folder is restored, or the decoy would no longer be in
  // the way.
  std::string path = PhoneIniPath();
  std::string server = ReadServerAddress();
  SetCurrentDirectoryA(previous);
  DeleteFileA((elsewhere + "\\Phone.ini").c_str());
  RemoveDirectoryA(elsewhere.c_str());

  EXPECT_EQ(path, m_dir + "\\Phone.ini");
  EXPECT_EQ(server, "voice.example");
}

TEST_F(PhoneIni, MissingFileGivesTheBuiltInDefaults) {
  EXPECT_EQ(ReadResellerId(), "88");
  EXPECT_EQ(ReadServerAddress(), kBuiltinVoiceServer);
  EXPECT_EQ(ReadWebServiceBase(), kBuiltinWebBase);
  EXPECT_EQ(ReadCallLogUrl(), kBuiltinCallLogUrl);
}

TEST_F(PhoneIni, ValuesAreReadWithinTheirLimits) {
  // Nineteen digits go in and the first fifteen come back.
  Set("ResID", "1234567890123456789");
  Set("SERVERIP", "voice.example:4569");
  Set("WEBSERVERIP", "http://web.example:7878/");
  EXPECT_EQ(ReadResellerId(), "123456789012345");
  EXPECT_EQ(ReadServerAddress(), "voice.example:4569");
  EXPECT_EQ(ReadWebServiceBase(), "http://web.example:7878/");
}

TEST_F(PhoneIni, RecentNumbersRoundTripWithoutThePin) {
  const char pin[] = "9/8@7";
  RecentCallList list;
  for (const char* number : {"5551234", "12/34", "0044207"})
    list.Add(std::string(kAccount) + ":" + pin + "@" + kServer + "/" + number);
  SaveRecentNumbers(list, kAccount, pin, kServer);

  EXPECT_EQ(Get("Call0"), "5551234");
  EXPECT_EQ(Get("Call1"), "12/34");
  EXPECT_EQ(Get("Call2"), "0044207");
  // None of the numbers contains "9/8", so a match anywhere in the file could only come from the
  // PIN.
  EXPECT_EQ(FileText().find("9/8"), std::string::npos);

  RecentCallList loaded;
  // This entry must be gone after loading: the count of 3 shows that the list is replaced, not
  // added to.
  loaded.Add("left over");
  LoadRecentNumbers(loaded, kAccount, pin, kServer);
  ASSERT_EQ(loaded.Count(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(loaded.Get(i), list.Get(i));
}

TEST_F(PhoneIni, TheLongestNumberTheFieldTakesComesBackWhole) {
  // A number of the greatest length shows any buffer on the way out or back that is too short by
  // even one character.
  std::string number(kMaxNumberChars, '9');
  RecentCallList list;
  list.Add(std::string(kAccount) + ":1@" + kServer + "/" + number);
  SaveRecentNumbers(list, kAccount, "1", kServer);
  RecentCallList loaded;
  LoadRecentNumbers(loaded, kAccount, "1", kServer);
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_EQ(loaded.Get(0), list.Get(0));
}

TEST_F(PhoneIni, AShorterListEmptiesTheKeysPastIt) {
  RecentCallList list;
  // The first save fills Call0 to Call4 with 100 to 104. The second has only 200 to 202, so 103
  // and 104 would come back as old calls if their keys were left alone.
  for (int i = 0; i < 5; ++i)
    list.Add(std::string(kAccount) + ":1@" + kServer + "/" + std::to_string(100 + i));
  SaveRecentNumbers(list, kAccount, "1", kServer);
  list.Reset();
  for (int i = 0; i < 3; ++i)
    list.Add(std::string(kAccount) + ":1@" + kServer + "/" + std::to_string(200 + i));
  SaveRecentNumbers(list, kAccount, "1", kServer);

  EXPECT_EQ(Get("Call2"), "202");
  EXPECT_EQ(Get("Call3"), "");
  EXPECT_EQ(Get("Call4"), "");
  RecentCallList loaded;
  LoadRecentNumbers(loaded, kAccount, "1", kServer);
  EXPECT_EQ(loaded.Count(), 3);
}

TEST_F(PhoneIni, GapsAreSkippedAndOverlongTargetsDropped) {
  // Call1 and Call2 are absent, yet Call3 must still be found; it becomes entry 1 of the list. The
  // file holds bare numbers, so the account, PIN and server come from the arguments.
  Set("Call0", "555");
  Set("Call3", "777");
  RecentCallList loaded;
  LoadRecentNumbers(loaded, kAccount, "42", kServer);
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.Get(0), std::string(kAccount) + ":42@" + kServer + "/555");
  EXPECT_EQ(loaded.Get(1), std::string(kAccount) + ":42@" + kServer + "/777");

  // With a server address this long, no dial string fits the engine's 127 characters.
  LoadRecentNumbers(loaded, kAccount, "42", std::string(120, 's'));
  // Account, PIN, server and the separators between them already take 8 + 1 + 2 + 1 + 120 = 132
  // characters. The two entries of the previous load must go as well.
  EXPECT_EQ(loaded.Count(), 0);
}
