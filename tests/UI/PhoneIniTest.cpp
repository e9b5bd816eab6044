#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "PhoneIni.h"
#include "RecentCallList.h"
#include "ServiceDefaults.h"

namespace {
// Runs each test in a fresh current directory, where "Phone.ini" lives.
class PhoneIni : public testing::Test {
protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    m_dir = std::string(temp) + "quillora-phoneini-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(m_dir.c_str(), nullptr);
    DeleteFileA((m_dir + "\\Phone.ini").c_str());
    GetCurrentDirectoryA(sizeof m_previous, m_previous);
    ASSERT_TRUE(SetCurrentDirectoryA(m_dir.c_str()));
  }
  void TearDown() override {
    SetCurrentDirectoryA(m_previous);
    DeleteFileA((m_dir + "\\Phone.ini").c_str());
    RemoveDirectoryA(m_dir.c_str());
  }
  void Set(const char* key, const char* value) {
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
  char m_previous[MAX_PATH] = {};
};

const char kAccount[] = "10012345";
const char kServer[] = "127.0.0.1:4570";
}  // namespace

TEST_F(PhoneIni, PathIsTheCurrentDirectory) {
  EXPECT_EQ(PhoneIniPath(), m_dir + "\\Phone.ini");
}

TEST_F(PhoneIni, MissingFileGivesTheBuiltInDefaults) {
  EXPECT_EQ(ReadResellerId(), "88");
  EXPECT_EQ(ReadServerAddress(), kBuiltinVoiceServer);
  EXPECT_EQ(ReadWebServiceBase(), kBuiltinWebBase);
  EXPECT_EQ(ReadCallLogUrl(), kBuiltinCallLogUrl);
}

TEST_F(PhoneIni, ValuesAreReadWithinTheirLimits) {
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
  EXPECT_EQ(FileText().find("9/8"), std::string::npos);

  RecentCallList loaded;
  loaded.Add("left over");
  LoadRecentNumbers(loaded, kAccount, pin, kServer);
  ASSERT_EQ(loaded.Count(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(loaded.Get(i), list.Get(i));
}

TEST_F(PhoneIni, AShorterListEmptiesTheKeysPastIt) {
  RecentCallList list;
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
  Set("Call0", "555");
  Set("Call3", "777");
  RecentCallList loaded;
  LoadRecentNumbers(loaded, kAccount, "42", kServer);
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.Get(0), std::string(kAccount) + ":42@" + kServer + "/555");
  EXPECT_EQ(loaded.Get(1), std::string(kAccount) + ":42@" + kServer + "/777");

  // With a server address this long, no dial string fits the engine's 127 characters.
  LoadRecentNumbers(loaded, kAccount, "42", std::string(120, 's'));
  EXPECT_EQ(loaded.Count(), 0);
}
