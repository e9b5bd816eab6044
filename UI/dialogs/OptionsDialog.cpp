/*
 * Runs a modal dialog that stores the connection type and the choice of sound devices.
 * OnInitDialog fills the three lists and keeps the device indexes first selected in m_nOpenedInput
 * and m_nOpenedOutput. OnOK saves the connection, then hands both the opened and the final
 * selections to ApplyDeviceChoice, which reads, writes and tells the user through the
 * RegistryDeviceSteps object it is given. Cancel closes the dialog without saving.
 */
#include "OptionsDialog.h"

#include <mmsystem.h>

#include <string>
#include <vector>

#include "AppSettings.h"
#include "AppState.h"
#include "CentreOnOwner.h"
#include "ContextHelp.h"
#include "DeviceChoice.h"
#include "EngineBinding.h"
#include "MessageMap.h"
#include "SoundMapper.h"
#include "resource.h"

namespace {
constexpr char kRelaunchText[] =
    "The device change would only be effective when the application will be relaunched.";
constexpr char kRelaunchCaption[] = "Device Change";
constexpr char kNotChangedText[] =
    "The default sound devices could not be changed; they were left as they were.";
// The order matters: the list index is the value kept in g_nConnection, so 0 is Broadband and 1 is
// Modem.
const char* const kConnectionTypes[] = {"Broadband", "Modem"};

// Pairs of control id and help id. The table is passed on without a length, so the pair of zeros
// must stay last.
const DWORD kHelpTable[] = {
    IDC_CONNECTION,    HelpContextId(IDD_OPTIONS, IDC_CONNECTION),
    IDC_INPUT_DEVICE,  HelpContextId(IDD_OPTIONS, IDC_INPUT_DEVICE),
    IDC_OUTPUT_DEVICE, HelpContextId(IDD_OPTIONS, IDC_OUTPUT_DEVICE),
    0,                 0};

// The names of the devices in device order, from each one's own capabilities.
template <class Caps>
std::vector<std::string> DeviceNames(UINT count, MMRESULT(WINAPI* getCaps)(UINT_PTR, Caps*, UINT)) {
  std::vector<std::string> names;
  for (UINT i = 0; i < count; ++i) {
    // Zeroed for each device: if the query fails, the device is still listed, with an empty name,
    // and the devices after it keep an index equal to their device number.
    Caps caps = {};
    getCaps(i, &caps, sizeof caps);
    names.push_back(caps.szPname);
  }
  return names;
}

// Fills a list and selects the default's device; the selected index.
int FillDevices(HWND combo, const std::vector<std::string>& names, const char* defaultName) {
  for (const std::string& name : names)
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  // The selection is an index into names, so it hits the right entry only while the box keeps the
  // order in which the names were added.
  SendMessageA(combo, CB_SETCURSEL, PreselectDevice(names, defaultName), 0);
  return static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));  // -1 for no devices
}

// With nothing selected the index is -1 and the result is an empty string.
std::string SelectedText(HWND combo) {
  int index = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
  LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, index, 0);
  if (index < 0 || length == CB_ERR)
    return std::string();
  // CB_GETLBTEXTLEN leaves out the terminating null that CB_GETLBTEXT writes: a name of 8
  // characters needs 9 bytes here and is cut back to 8 below.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(&text[0]));
  text.resize(static_cast<size_t>(length));
  return text;
}

// Carries out the steps that ApplyDeviceChoice asks for. The message boxes are owned by the
// dialog, so its window must exist while the steps run.
class RegistryDeviceSteps : public DeviceChangeSteps {
public:
  explicit RegistryDeviceSteps(HWND dialog) : m_dialog(dialog) {}
  std::string ReadDefaultRecord() override {
    char name[kSoundDeviceNameBytes] = {};
    ReadDefaultRecordDevice(name);
    return name;
  }
  bool WriteDefaultDevice(const char* value, const std::string& name) override {
    // The :: is needed: the bare name would find this method, and the C string would convert to
    // std::string and make it call itself without end.
    return ::WriteDefaultDevice(value, name.c_str());
  }
  void TellRelaunch() override {
    MessageBoxA(m_dialog, kRelaunchText, kRelaunchCaption, MB_OK | MB_ICONINFORMATION);
  }
  void SetDeviceChangeFlag() override { AppVolumeDetails().SaveDeviceChangeFlag(1); }
  void TellNotChanged() override {
    MessageBoxA(m_dialog, kNotChangedText, kRelaunchCaption, MB_OK | MB_ICONWARNING);
  }

private:
  HWND m_dialog;
};
}  // namespace

OptionsDialog::OptionsDialog() : MappedDialog(IDD_OPTIONS) {}

bool OptionsDialog::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                         LRESULT& result) {
  using Map = MessageMap<OptionsDialog>;
  static const Map map = {
      Map::OnMessage(WM_INITDIALOG, &OptionsDialog::OnInitDialog),
      Map::OnMessage(WM_HELP, &OptionsDialog::OnHelp),
      Map::OnCommand(IDOK, &OptionsDialog::OnOK),
      Map::OnCommand(IDCANCEL, &OptionsDialog::OnCancel),
      Map::Reflect(),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

LRESULT OptionsDialog::OnInitDialog(WindowMessage&) {
  CentreOnOwner(m_hwnd);
  HWND connection = GetDlgItem(IDC_CONNECTION);
  for (const char* type : kConnectionTypes)
    SendMessageA(connection, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type));
  SendMessageA(connection, CB_SETCURSEL, g_nConnection, 0);
  // The codec follows the connection type, so the type cannot be changed while a call is up.
  if (g_bInCall)
    EnableWindow(connection, FALSE);

  char record[kSoundDeviceNameBytes] = {};
  char playback[kSoundDeviceNameBytes] = {};
  ReadDefaultRecordDevice(record);
  ReadDefaultPlaybackDevice(playback);
  m_nOpenedOutput = FillDevices(GetDlgItem(IDC_OUTPUT_DEVICE),
                               DeviceNames(waveOutGetNumDevs(), &waveOutGetDevCapsA), playback);
  m_nOpenedInput = FillDevices(GetDlgItem(IDC_INPUT_DEVICE),
                              DeviceNames(waveInGetNumDevs(), &waveInGetDevCapsA), record);
  return TRUE;
}

LRESULT OptionsDialog::OnOK(WindowMessage&) {
  if (!IsWindow())
    return 0;
  // During a call the box is disabled but keeps its selection, so this writes back the value it
  // was opened with.
  g_nConnection = static_cast<int>(SendDlgItemMessageA(m_hwnd, IDC_CONNECTION, CB_GETCURSEL, 0, 0));
  SelectCodec(g_nConnection);
  AppAudioDetails().SaveConnectionSetting(kAudioDetailsKey, HKEY_CURRENT_USER);

  HWND input = GetDlgItem(IDC_INPUT_DEVICE);
  HWND output = GetDlgItem(IDC_OUTPUT_DEVICE);
  // The opened indexes go along with the current ones so that a changed selection can be told from
  // an untouched one.
  DeviceChoice choice = {m_nOpenedInput,
                         m_nOpenedOutput,
                         static_cast<int>(SendMessageA(input, CB_GETCURSEL, 0, 0)),
                         static_cast<int>(SendMessageA(output, CB_GETCURSEL, 0, 0)),
                         SelectedText(input),
                         SelectedText(output)};
  RegistryDeviceSteps steps(m_hwnd);
  // Must come before EndDialog, because the steps may show message boxes owned by this dialog.
  ApplyDeviceChoice(choice, steps);
  EndDialog(IDOK);
  return 0;
}

LRESULT OptionsDialog::OnCancel(WindowMessage&) {
  EndDialog(IDCANCEL);
  return 0;
}

LRESULT OptionsDialog::OnHelp(WindowMessage& m) {
  return ShowContextHelp(reinterpret_cast<const HELPINFO*>(m.lParam), kHelpTable);
}
