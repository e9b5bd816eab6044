/*
 * Checks how the dialer's connection settings are read from "Phone.ini": from which folder, with
 * what defaults, and with what length limit. The tests write keys through the fixture and then
 * call the Read functions, which go to the file themselves. Without a file the built-in values
 * must come back.
 */
#include "PhoneIniFile.h"
#include "ServiceDefaults.h"

namespace {
using PhoneIni = PhoneIniFile;
}  // namespace

TEST_F(PhoneIni, IsReadFromTheProgramsFolderWhateverTheCurrentFolder) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string elsewhere = std::string(temp) + "quillora-phoneini-" +
                          std::to_string(GetCurrentProcessId());
  CreateDirectoryA(elsewhere.c_str(), nullptr);
  WritePrivateProfileStringA("quillora", "SERVERIP", "planted.example",
                             (elsewhere + "\\Phone.ini").c_str());
  char previous[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof previous, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.c_str()));
  Set("SERVERIP", "voice.example");

  // Both answers are taken while the planted file's folder is current; a lookup by current folder
  // would give "planted.example".
  std::string path = PhoneIniPath();
  std::string server = ReadServerAddress();
  // Windows does not remove a folder that is a process's current one, so the move back comes
  // before the removal.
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
  // The 19 digits come back cut to the first 15, not refused.
  Set("ResID", "1234567890123456789");
  Set("SERVERIP", "voice.example:4569");
  Set("WEBSERVERIP", "http://web.example:7878/");
  EXPECT_EQ(ReadResellerId(), "123456789012345");
  EXPECT_EQ(ReadServerAddress(), "voice.example:4569");
  EXPECT_EQ(ReadWebServiceBase(), "http://web.example:7878/");
}
