/*
 * Lets the user choose an input device, set the microphone volume, record a sample and hear it.
 * Activating the page fills the controls; the record button then toggles between StartRecording
 * and StopRecording, which keep m_recording, the button's text and the wizard buttons in step.
 * Play is enabled only once a recording has been stopped, and it plays from the recorder's buffer
 * on the default playback device, not on one chosen here.
 */
#include "MicrophonePage.h"

#include <commctrl.h>

#include "AppState.h"
#include "DeviceMatch.h"
#include "MessageMap.h"
#include "SoundMapper.h"
#include "VoiceEngine.h"
#include "WaveDevices.h"
#include "WaveOutput.h"
#include "WizardCommon.h"
#include "resource.h"

namespace {
const char kRecord[] = "&Record";
const char kStop[] = "&Stop";
const char kGrowthFailed[] = "error with lpNewBuffer";
}  // namespace

MicrophonePage::MicrophonePage(const char* title)
    : PropertyPage(IDD_WIZARD_MICROPHONE, PSP_DEFAULT, title) {}

bool MicrophonePage::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                          LRESULT& result) {
  using Map = MessageMap<MicrophonePage>;
  static const Map map = {
      Map::OnNotify(PSN_SETACTIVE, &MicrophonePage::OnSetActive),
      Map::OnNotify(PSN_WIZBACK, &MicrophonePage::OnWizardBack),
      Map::OnNotify(PSN_QUERYCANCEL, &MicrophonePage::OnQueryCancel),
      Map::OnMessage(WM_HSCROLL, &MicrophonePage::OnVolume),
      Map::OnCommand(IDC_WIZARD_RECORD, &MicrophonePage::OnRecord),
      Map::OnCommand(IDC_WIZARD_PLAY, &MicrophonePage::OnPlay),
      Map::OnMessage(WM_HELP, &MicrophonePage::OnHelp),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

// PSN_SETACTIVE comes at each visit to the page, so the list, the slider and the disabled Play
// button are set afresh each time. Without a voice engine the slider shows 0.
LRESULT MicrophonePage::OnSetActive(WindowMessage&) {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  char defaultName[kSoundDeviceNameBytes] = {};
  ReadDefaultRecordDevice(defaultName);
  FillDeviceList(GetDlgItem(IDC_WIZARD_INPUT), InputDeviceNames(), defaultName);

  HWND slider = GetDlgItem(IDC_WIZARD_MIC_VOLUME);
  EnableWindow(slider, TRUE);
  SendMessageA(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 255));
  const unsigned level = g_pVoiceEngine ? g_pVoiceEngine->VE_GetMicVolume() : 0;
  SendMessageA(slider, TBM_SETPOS, TRUE, static_cast<LPARAM>(level));
  EnableWindow(GetDlgItem(IDC_WIZARD_PLAY), FALSE);
  return 0;
}

LRESULT MicrophonePage::OnWizardBack(WindowMessage&) {
  // The 0 returned after the pause lets the wizard go back.
  WizardPause();
  return 0;
}

LRESULT MicrophonePage::OnQueryCancel(WindowMessage&) {
  // Cancelling may come in the middle of a recording, so the recorder and the flag are both reset;
  // FALSE then allows the sheet to close.
  m_recorder.Forget();
  m_recording = false;
  return FALSE;
}

LRESULT MicrophonePage::OnVolume(WindowMessage& m) {
  HWND slider = GetDlgItem(IDC_WIZARD_MIC_VOLUME);
  // WM_HSCROLL arrives for any horizontal scroll bar or trackbar of the page; those of others are
  // left to later map entries.
  if (reinterpret_cast<HWND>(m.lParam) != slider) {
    m.claimed = false;
    return 0;
  }
  // As the main window's slider: a muted microphone stays muted.
  if (g_pVoiceEngine && !g_bMicMuted)
    g_pVoiceEngine->VE_SetMicVolume(static_cast<unsigned>(SendMessageA(slider, TBM_GETPOS, 0, 0)));
  return 0;
}

LRESULT MicrophonePage::OnRecord(WindowMessage&) {
  if (m_recording)
    StopRecording();
  else
    StartRecording();
  return 0;
}

void MicrophonePage::StartRecording() {
  // No wizard button is enabled while recording, so Back and Next cannot leave the page before
  // StopRecording restores them.
  SetWizardButtons(0);
  EnableWindow(GetDlgItem(IDC_WIZARD_PLAY), FALSE);
  // The position in the list serves as the device number. With no selection CB_GETCURSEL gives
  // CB_ERR, -1, and device 0 is used.
  const int device =
      static_cast<int>(SendMessageA(GetDlgItem(IDC_WIZARD_INPUT), CB_GETCURSEL, 0, 0));
  // A device that cannot be opened leaves an empty recording; the button still toggles.
  m_recorder.Start(static_cast<UINT>(device < 0 ? 0 : device));
  m_recording = true;
  SetDlgItemTextA(m_hwnd, IDC_WIZARD_RECORD, kStop);
}

void MicrophonePage::StopRecording() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  SetDlgItemTextA(m_hwnd, IDC_WIZARD_RECORD, kRecord);
  m_recorder.Stop();
  m_recording = false;
  EnableWindow(GetDlgItem(IDC_WIZARD_PLAY), TRUE);
  // Reported last, with the recorder stopped and the buttons restored, because the message box
  // runs its own message loop and the page can get messages meanwhile.
  if (m_recorder.GrowthFailed())
    MessageBoxA(m_hwnd, kGrowthFailed, "", MB_OK);
}

LRESULT MicrophonePage::OnPlay(WindowMessage&) {
  HWND record = GetDlgItem(IDC_WIZARD_RECORD);
  HWND play = GetDlgItem(IDC_WIZARD_PLAY);
  // Both buttons stay disabled until PlayRecording returns, so neither a new recording nor a
  // second playback is started over the buffer being played.
  EnableWindow(record, FALSE);
  EnableWindow(play, FALSE);
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  PlayRecording();
  SetCursor(previous);
  EnableWindow(record, TRUE);
  EnableWindow(play, TRUE);
  return 0;
}

// On the UI thread, bounded by the recording's length.
void MicrophonePage::PlayRecording() {
  // A reference, not a copy: the recorder must leave its buffer alone until PlayBlock has
  // returned.
  const std::vector<char>& recording = m_recorder.Recording();
  if (recording.empty())
    return;
  char defaultName[kSoundDeviceNameBytes] = {};
  ReadDefaultPlaybackDevice(defaultName);
  const int device = FirstDeviceNamed(OutputDeviceNames(), defaultName);
  WaveOutput output;
  // If the device does not open, nothing is played and OnPlay still restores the cursor and
  // buttons.
  if (output.Open(static_cast<UINT>(device), WaveRecorder::kFormat))
    output.PlayBlock(recording.data(), static_cast<DWORD>(recording.size()));
}

LRESULT MicrophonePage::OnHelp(WindowMessage& m) {
  // For WM_HELP, lParam points to a HELPINFO that is valid only during the message.
  return WizardContextHelp(reinterpret_cast<const HELPINFO*>(m.lParam));
}
