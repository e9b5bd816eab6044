// The dialogs of the real dialer's menu, opened and used with the real mouse and keyboard:
// the audio options, the recent calls with redial, and About.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <sddl.h>

#include <cstring>
#include <string>
#include <vector>

#include "DialerSession.h"
#include "resource.h"
#include "ui_driver.h"

namespace {

using namespace dialer_session;
using namespace ui_driver;

constexpr int kMenuButton = 1022;
constexpr char kSuite[] = "Dialogs";
constexpr char kSoundMapperKey[] = "Software\\Microsoft\\Multimedia\\Sound Mapper";
constexpr char kVolumeKey[] = "Software\\CorvaneApp\\VolumeDetails";
constexpr char kAudioKey[] = "Software\\CorvaneApp\\AudioDetails";
constexpr char kWineAlsaKey[] = "Software\\Wine\\Drivers\\winealsa.drv";
constexpr char kRelaunch[] =
    "The device change would only be effective when the application will be relaunched.";
constexpr char kNotChanged[] =
    "The default sound devices could not be changed; they were left as they were.";

void SetMultiString(const char* key, const char* name, const char* first, const char* second) {
  std::string value = std::string(first) + '\0' + second + '\0' + '\0';
  RegSetKeyValueA(HKEY_CURRENT_USER, key, name, REG_MULTI_SZ, value.data(),
                  static_cast<DWORD>(value.size()));
}

class Dialogs : public ::testing::Test {
 protected:
  void Start(const std::string& name, const std::string& exeName = "quilloraMain.exe") {
    ASSERT_TRUE(dialer_.Prepare(name, exeName)) << dialer_.Web().Error();
    dialer_.WritePhoneIni();
    ASSERT_NE(dialer_.Start(), nullptr);
    ASSERT_TRUE(dialer_.SignIn());
  }

  // Drops the main window's menu and takes the item the keys lead to.
  HWND OpenFromMenu(const std::vector<WORD>& keys, const char* caption) {
    HWND button = dialer_.Item(kMenuButton);
    RECT r;
    GetClientRect(button, &r);
    {
      DesktopLock lock;
      EXPECT_TRUE(Click(button, POINT{r.right - 3, r.bottom / 2}));
      EXPECT_NE(WaitPopupMenuWindow(dialer_.Program().Id()), nullptr);
      for (WORD vk : keys) EXPECT_TRUE(PressKey(nullptr, vk));
    }
    HWND dialog = nullptr;
    EXPECT_TRUE(WaitUntil([&] {
      return (dialog = FindTopWindow(dialer_.Program().Id(), caption)) != nullptr;
    })) << caption;
    return dialog;
  }

  HWND OpenOptions() { return OpenFromMenu({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, "Audio"); }
  HWND OpenRecentList() { return OpenFromMenu({'R'}, "Recent List"); }
  HWND OpenAbout() { return OpenFromMenu({VK_UP, VK_RETURN}, "About"); }

  bool Closed(HWND dialog) { return WaitUntil([&] { return !IsWindow(dialog); }); }

  // A message box of the dialer, if one shows within a short bound.
  bool MessageBoxShown(MessageBoxSeen& seen) { return dialer_.WaitMessageBox(seen, 3000); }

  DialerSession dialer_;
};

// Two output and two input devices: the test sound device's own two halves, listed to Wine's
// sound driver by name besides the default device.
TEST_F(Dialogs, OptionsApplyOnlyWhatChangedAndWriteTheDefaultsFirst) {
  RegDeleteTreeA(HKEY_CURRENT_USER, kSoundMapperKey);
  SetMultiString(kWineAlsaKey, "ALSAOutputDevices", "quillora_playback_file", "");
  SetMultiString(kWineAlsaKey, "ALSAInputDevices", "quillora_capture_file", "");
  Start("options");
  const long connection = RegNumber(kAudioKey, "Connection");

  // Nothing changed: no notice, and neither the flag nor a default is written.
  HWND audio = OpenOptions();
  ASSERT_NE(audio, nullptr);
  SaveScreenshot(CaptureWindow(audio), kSuite, "options");
  HWND output = FindControl(audio, IDC_OUTPUT_DEVICE);
  HWND input = FindControl(audio, IDC_INPUT_DEVICE);
  ASSERT_GE(Send(output, CB_GETCOUNT), 2) << "the test's second output device is not listed";
  ASSERT_GE(Send(input, CB_GETCOUNT), 2) << "the test's second input device is not listed";
  EXPECT_EQ(Send(output, CB_GETCURSEL), 0);
  EXPECT_TRUE(Enabled(FindControl(audio, IDC_CONNECTION)));
  ASSERT_TRUE(Click(FindControl(audio, IDOK)));
  EXPECT_TRUE(Closed(audio));
  EXPECT_EQ(RegNumber(kVolumeKey, "DEVICE_CHANGE"), 0);
  EXPECT_EQ(RegText(kSoundMapperKey, "Playback"), "<none>");
  EXPECT_EQ(RegText(kSoundMapperKey, "Record"), "<none>");
  EXPECT_EQ(RegNumber(kAudioKey, "Connection"), connection == -1 ? 1 : connection);

  // Cancel after changing everything applies nothing.
  audio = OpenOptions();
  ASSERT_NE(audio, nullptr);
  ASSERT_TRUE(PressKey(FindControl(audio, IDC_CONNECTION), VK_HOME));
  ASSERT_TRUE(PressKey(FindControl(audio, IDC_OUTPUT_DEVICE), VK_END));
  ASSERT_TRUE(PressKey(FindControl(audio, IDC_INPUT_DEVICE), VK_END));
  EXPECT_EQ(Text(FindControl(audio, IDC_CONNECTION)), "Broadband");
  ASSERT_TRUE(Click(FindControl(audio, IDCANCEL)));
  EXPECT_TRUE(Closed(audio));
  EXPECT_EQ(RegNumber(kAudioKey, "Connection"), 1);
  EXPECT_EQ(RegNumber(kVolumeKey, "DEVICE_CHANGE"), 0);
  EXPECT_EQ(RegText(kSoundMapperKey, "Playback"), "<none>");

  // Only the output changed: "Playback" is written before the notice, the flag after it.
  audio = OpenOptions();
  ASSERT_NE(audio, nullptr);
  output = FindControl(audio, IDC_OUTPUT_DEVICE);
  ASSERT_TRUE(PressKey(output, VK_END));
  const std::string chosen = Text(output);
  ASSERT_TRUE(Click(FindControl(audio, IDOK)));
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    for (HWND w : TopWindows(dialer_.Program().Id()))
      if (Text(w) == "Device Change") return (box = w) != nullptr;
    return false;
  }));
  SaveScreenshot(CaptureWindow(box), kSuite, "device change notice");
  EXPECT_EQ(RegText(kSoundMapperKey, "Playback"), chosen);
  EXPECT_EQ(RegNumber(kVolumeKey, "DEVICE_CHANGE"), 0);
  MessageBoxSeen seen;
  ASSERT_TRUE(dialer_.WaitMessageBox(seen));
  EXPECT_EQ(seen.text, kRelaunch);
  EXPECT_TRUE(Closed(audio));
  EXPECT_EQ(RegNumber(kVolumeKey, "DEVICE_CHANGE"), 1);
  EXPECT_EQ(RegText(kSoundMapperKey, "Record"), "<none>");

  // The next opening preselects the new default; Broadband is saved and chosen at once.
  audio = OpenOptions();
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(Text(FindControl(audio, IDC_OUTPUT_DEVICE)), chosen);
  ASSERT_TRUE(PressKey(FindControl(audio, IDC_CONNECTION), VK_HOME));
  ASSERT_TRUE(Click(FindControl(audio, IDOK)));
  EXPECT_TRUE(Closed(audio));
  EXPECT_EQ(RegNumber(kAudioKey, "Connection"), 0);

  // In a call the connection type cannot be changed; the call went out as µ-law.
  ASSERT_TRUE(Type(dialer_.Item(IDC_NUMBER), "600")) << InputFault();
  ASSERT_TRUE(Click(dialer_.Item(IDC_DIAL)));
  std::string id;
  std::string format;
  ASSERT_TRUE(WaitUntil([&] {
    id = CallIdOf("600");
    return !id.empty() && !(format = StatusField(CallStatus(id), "format")).empty();
  }));
  EXPECT_EQ(format, "ULAW");
  audio = OpenOptions();
  ASSERT_NE(audio, nullptr);
  EXPECT_FALSE(Enabled(FindControl(audio, IDC_CONNECTION)));
  ASSERT_TRUE(Click(FindControl(audio, IDCANCEL)));
  EXPECT_TRUE(Closed(audio));
  ASSERT_TRUE(Click(dialer_.Item(IDC_CLEAR)));
  EXPECT_TRUE(dialer_.WaitIdle());

  // A Sound Mapper key the dialer may read but not write: the user is told, no flag. (The test
  // may still delete it, for the next run.)
  RegSetKeyValueA(HKEY_CURRENT_USER, kVolumeKey, "DEVICE_CHANGE", REG_DWORD, "\0\0\0\0", 4);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSoundMapperKey, 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  PSECURITY_DESCRIPTOR readOnly = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;;KRSDWD;;;WD)", SDDL_REVISION_1,
                                                                   &readOnly, nullptr));
  ASSERT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, readOnly), ERROR_SUCCESS);
  LocalFree(readOnly);
  RegCloseKey(key);
  HKEY probe = nullptr;
  ASSERT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, kSoundMapperKey, 0, KEY_WRITE, &probe), ERROR_SUCCESS)
      << "the key can still be written";
  audio = OpenOptions();
  ASSERT_NE(audio, nullptr);
  ASSERT_TRUE(PressKey(FindControl(audio, IDC_INPUT_DEVICE), VK_END));
  ASSERT_TRUE(Click(FindControl(audio, IDOK)));
  ASSERT_TRUE(MessageBoxShown(seen));
  EXPECT_EQ(seen.caption, "Device Change");
  EXPECT_EQ(seen.text, kNotChanged);
  EXPECT_TRUE(Closed(audio));
  EXPECT_EQ(RegNumber(kVolumeKey, "DEVICE_CHANGE"), 0);
  EXPECT_EQ(RegText(kSoundMapperKey, "Record"), "<none>");
}

// Rows of the list, through the list's own count.
int Rows(HWND dialog) {
  std::optional<LRESULT> rows = Send(FindControl(dialog, IDC_RECENT_LIST), LVM_GETITEMCOUNT);
  if (!rows)
    throw ReadError("the recent list did not answer");
  return static_cast<int>(*rows);
}

// Selects a row with the keyboard: Home, then Down.
void SelectRow(HWND dialog, int row) {
  HWND list = FindControl(dialog, IDC_RECENT_LIST);
  EXPECT_TRUE(PressKey(list, VK_HOME));
  for (int i = 0; i < row; ++i) EXPECT_TRUE(PressKey(list, VK_DOWN));
}

// A stored number holding "/" is redialled whole: the number after the server's "/".
TEST_F(Dialogs, RecentListRedialsAfterItClosesAndNotDuringACall) {
  ASSERT_TRUE(dialer_.Prepare("recent")) << dialer_.Web().Error();
  dialer_.WritePhoneIni();
  WritePrivateProfileStringA("quillora", "Call0", "60/0",
                             dialer_.PhoneIniPath().c_str());
  ASSERT_NE(dialer_.Start(), nullptr);
  ASSERT_TRUE(dialer_.SignIn());

  HWND recent = OpenRecentList();
  ASSERT_NE(recent, nullptr);
  SaveScreenshot(CaptureWindow(recent), kSuite, "recent list");
  ASSERT_EQ(Rows(recent), 1);
  SelectRow(recent, 0);
  ASSERT_TRUE(Click(FindControl(recent, IDC_CALL_SELECTED)));
  EXPECT_TRUE(Closed(recent));
  // Dial keeps the field's text and dials its digits.
  EXPECT_TRUE(dialer_.WaitText(IDC_NUMBER, "60/0"));
  std::string first;
  ASSERT_TRUE(WaitUntil([&] {
    first = CallIdOf("600");
    return !first.empty() && CallAnswered(first);
  }));
  EXPECT_TRUE(WaitUntil([&] {
    return dialer_.LogText().find("Ringing from recent list 60/0") != std::string::npos;
  }));

  // During the call "Call Selected" does nothing and the list stays open.
  recent = OpenRecentList();
  ASSERT_NE(recent, nullptr);
  ASSERT_EQ(Rows(recent), 2);
  SelectRow(recent, 1);
  ASSERT_TRUE(Click(FindControl(recent, IDC_CALL_SELECTED)));
  ASSERT_TRUE(Send(recent, WM_NULL)) << "the recent list did not answer";
  EXPECT_TRUE(IsWindow(recent));
  EXPECT_EQ(CallIdOf("600"), first);
  ASSERT_TRUE(Click(FindControl(recent, IDOK)));
  EXPECT_TRUE(Closed(recent));
  ASSERT_TRUE(Click(dialer_.Item(IDC_CLEAR)));
  EXPECT_TRUE(dialer_.WaitIdle());

  // After it, the second row calls 600 again.
  recent = OpenRecentList();
  ASSERT_NE(recent, nullptr);
  SelectRow(recent, 1);
  ASSERT_TRUE(Click(FindControl(recent, IDC_CALL_SELECTED)));
  EXPECT_TRUE(Closed(recent));
  std::string second;
  EXPECT_TRUE(WaitUntil([&] {
    second = CallIdOf("600");
    return second != first && CallAnswered(second);
  }));
  ASSERT_TRUE(Click(dialer_.Item(IDC_CLEAR)));
  EXPECT_TRUE(dialer_.WaitIdle());

  // About names the dialer after its file.
  HWND about = OpenAbout();
  ASSERT_NE(about, nullptr);
  SaveScreenshot(CaptureWindow(about), kSuite, "about");
  EXPECT_EQ(Text(FindControl(about, IDC_ABOUT_NAME)), "quillora Dialer");
  ASSERT_TRUE(Click(FindControl(about, IDOK)));
  EXPECT_TRUE(Closed(about));
}

// OK in a call, where the connection type cannot be changed, keeps the type and chooses its
// codec again: the next call the server places is accepted in that codec.
TEST_F(Dialogs, OptionsOkDuringACallKeepsTheTypeAndItsCodec) {
  Start("options in a call");
  ASSERT_TRUE(dialer_.Dial("600")) << InputFault();
  std::string id;
  std::string format;
  ASSERT_TRUE(WaitUntil([&] {
    id = CallIdOf("600");
    return !id.empty() && !(format = StatusField(CallStatus(id), "format")).empty();
  }));
  EXPECT_EQ(format, "G729A");  // a fresh profile's type: Modem

  HWND audio = OpenOptions();
  ASSERT_NE(audio, nullptr);
  HWND connection = FindControl(audio, IDC_CONNECTION);
  EXPECT_FALSE(Enabled(connection));
  EXPECT_EQ(Text(connection), "Modem");
  ASSERT_TRUE(Click(FindControl(audio, IDOK)));
  EXPECT_TRUE(Closed(audio));
  EXPECT_EQ(RegNumber(kAudioKey, "Connection"), 1);
  ASSERT_TRUE(Click(dialer_.Item(IDC_CLEAR)));
  EXPECT_TRUE(dialer_.WaitIdle());

  const std::string reply = ServerControl("call 1001 5551234 silent");
  ASSERT_EQ(reply.rfind("OK ", 0), 0u) << reply;
  const std::string in = reply.substr(3);
  ASSERT_TRUE(WaitUntil([&] { return !(format = StatusField(CallStatus(in), "format")).empty(); }))
      << CallStatus(in);
  EXPECT_EQ(format, "G729A");
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Ringing(In)"));
  ASSERT_TRUE(dialer_.Click(IDC_CLEAR));
  EXPECT_TRUE(dialer_.WaitIdle());
}

// The centre of a row of the recent list, in the list's client area.
POINT RowCentre(HWND list, int row) {
  RemoteBlock block(list, sizeof(RECT));
  RECT r{LVIR_LABEL, 0, 0, 0};
  if (!block.Write(0, &r, sizeof r) ||
      !Send(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(block.At())).value_or(0) ||
      !block.Read(0, &r, sizeof r))
    throw ReadError("the recent list has no row " + std::to_string(row));
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A double-click on a row dials it once the list has closed; during a call it neither closes
// the list nor dials.
TEST_F(Dialogs, ADoubleClickOnARecentRowDialsItButNotDuringACall) {
  ASSERT_TRUE(dialer_.Prepare("recent double-click")) << dialer_.Web().Error();
  dialer_.WritePhoneIni();
  WritePrivateProfileStringA("quillora", "Call0", "600", dialer_.PhoneIniPath().c_str());
  ASSERT_NE(dialer_.Start(), nullptr);
  ASSERT_TRUE(dialer_.SignIn());
  const std::string redial = "Ringing from recent list 600";

  HWND recent = OpenRecentList();
  ASSERT_NE(recent, nullptr);
  HWND list = FindControl(recent, IDC_RECENT_LIST);
  ASSERT_EQ(Rows(recent), 1);
  ASSERT_TRUE(DoubleClick(list, RowCentre(list, 0)));
  EXPECT_TRUE(Closed(recent));
  std::string first;
  ASSERT_TRUE(WaitUntil([&] {
    first = CallIdOf("600");
    return !first.empty() && CallAnswered(first);
  }));
  EXPECT_TRUE(WaitUntil([&] { return dialer_.LogText().find(redial) != std::string::npos; }));
  ASSERT_TRUE(dialer_.WaitText(IDC_STATUS, "Call Accepted"));

  recent = OpenRecentList();
  ASSERT_NE(recent, nullptr);
  list = FindControl(recent, IDC_RECENT_LIST);
  ASSERT_GE(Rows(recent), 1);
  ASSERT_TRUE(DoubleClick(list, RowCentre(list, 0)));
  // Input is taken in order: the list still open to a click on OK has handled the double-click.
  ASSERT_TRUE(Click(FindControl(recent, IDOK))) << "the list closed at the double-click";
  EXPECT_TRUE(Closed(recent));
  ASSERT_TRUE(Send(dialer_.Main(), WM_NULL)) << "the main window did not answer";
  EXPECT_EQ(Text(dialer_.Item(IDC_NUMBER)), "600");
  EXPECT_EQ(Text(dialer_.Item(IDC_STATUS)), "Call Accepted");
  EXPECT_EQ(CallIdOf("600"), first);
  const std::string log = dialer_.LogText();
  EXPECT_EQ(log.find(redial), log.rfind(redial)) << "dialled from the list again";

  ASSERT_TRUE(Click(dialer_.Item(IDC_CLEAR)));
  EXPECT_TRUE(dialer_.WaitIdle());
}

TEST_F(Dialogs, AboutFromAFileWithoutMainShowsOnlyDialer) {
  Start("about", "x.exe");
  HWND about = OpenAbout();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(Text(FindControl(about, IDC_ABOUT_NAME)), " Dialer");
  ASSERT_TRUE(PressKey(FindControl(about, IDOK), VK_ESCAPE));
  EXPECT_TRUE(Closed(about));
}

}  // namespace
