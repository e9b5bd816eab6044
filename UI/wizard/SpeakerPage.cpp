#include "SpeakerPage.h"

#include <commctrl.h>

#include "AppMessages.h"
#include "DingPlayer.h"
#include "MessageMap.h"
#include "SoundMapper.h"
#include "WaveDevices.h"
#include "WizardCommon.h"
#include "resource.h"

namespace {

constexpr int kVolumeSteps = 257;  // slider 0-255 to the mixer's 0-65535
// The rest of one play of the test sound, and more, when the page goes.
constexpr DWORD kPlayerEndWaitMs = 5000;
constexpr DWORD kNextWaitMs = 1000;

// The mixer device of an output wave device, or -1.
int MixerOfOutput(int device) {
  UINT mixer = 0;
  if (device < 0 ||
      mixerGetID(reinterpret_cast<HMIXEROBJ>(static_cast<UINT_PTR>(device)), &mixer,
                 MIXER_OBJECTF_WAVEOUT) != MMSYSERR_NOERROR)
    return -1;
  return static_cast<int>(mixer);
}

}  // namespace

SpeakerPage::SpeakerPage(const char* title)
    : PropertyPage(IDD_WIZARD_SPEAKER, PSP_DEFAULT, title) {}

SpeakerPage::~SpeakerPage() {
  StopTestSound();
  if (m_player)
    CloseHandle(m_player);
  if (m_stopEvent)
    CloseHandle(m_stopEvent);
}

bool SpeakerPage::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) {
  using Map = MessageMap<SpeakerPage>;
  static const Map map = {
      Map::OnNotify(PSN_SETACTIVE, &SpeakerPage::OnSetActive),
      Map::OnNotify(PSN_WIZNEXT, &SpeakerPage::OnWizardNext),
      Map::OnNotify(PSN_KILLACTIVE, &SpeakerPage::OnKillActive),
      Map::OnNotify(PSN_QUERYCANCEL, &SpeakerPage::OnQueryCancel),
      Map::OnMessage(WM_HSCROLL, &SpeakerPage::OnVolume),
      Map::OnCommand(IDC_WIZARD_TEST, &SpeakerPage::OnTest),
      Map::OnMessage(WM_TEST_SOUND_STATE, &SpeakerPage::OnTestState),
      Map::OnMessage(WM_HELP, &SpeakerPage::OnHelp),
      Map::OnMessage(WM_DESTROY, &SpeakerPage::OnDestroy),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

int SpeakerPage::SelectedDevice() const {
  return static_cast<int>(SendMessageA(GetDlgItem(IDC_WIZARD_OUTPUT), CB_GETCURSEL, 0, 0));
}

LRESULT SpeakerPage::OnSetActive(WindowMessage&) {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  HWND slider = GetDlgItem(IDC_WIZARD_SPEAKER_VOLUME);
  EnableWindow(slider, TRUE);
  SendMessageA(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 255));
  char defaultName[kSoundDeviceNameBytes] = {};
  ReadDefaultPlaybackDevice(defaultName);
  FillDeviceList(GetDlgItem(IDC_WIZARD_OUTPUT), OutputDeviceNames(), defaultName);

  // The volume of the chosen device's own mixer.
  DWORD volume = 0;
  const int mixer = MixerOfOutput(SelectedDevice());
  bool read = false;
  if (mixer >= 0) {
    m_mixer.Close();
    read = m_mixer.Init(static_cast<UINT>(mixer)) && m_mixer.GetVolume(volume);
  }
  if (!read && !m_mixer.ReopenGetVolume(volume))
    volume = 0;
  SendMessageA(slider, TBM_SETPOS, TRUE, static_cast<LPARAM>(volume / kVolumeSteps));
  return 0;
}

LRESULT SpeakerPage::OnWizardNext(WindowMessage&) {
  // The test sound ends after the play in progress.
  StopTestSound();
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  WaitTestSound(kNextWaitMs);
  SetCursor(previous);
  return 0;
}

LRESULT SpeakerPage::OnKillActive(WindowMessage&) {
  StopTestSound();
  return FALSE;
}

LRESULT SpeakerPage::OnQueryCancel(WindowMessage&) {
  StopTestSound();
  return FALSE;
}

LRESULT SpeakerPage::OnVolume(WindowMessage& m) {
  if (reinterpret_cast<HWND>(m.lParam) != GetDlgItem(IDC_WIZARD_SPEAKER_VOLUME)) {
    m.claimed = false;
    return 0;
  }
  const DWORD position =
      static_cast<DWORD>(SendMessageA(GetDlgItem(IDC_WIZARD_SPEAKER_VOLUME), TBM_GETPOS, 0, 0));
  const DWORD value = position * kVolumeSteps;
  // The mixer of the chosen output device; failing that, mixer 0.
  const int mixer = MixerOfOutput(SelectedDevice());
  if (mixer < 0 || !m_mixer.SetVolume(value, mixer))
    m_mixer.ReopenSetVolume(value);
  return 0;
}

LRESULT SpeakerPage::OnTest(WindowMessage&) {
  if (m_player) {
    // A finished thread's handle; a running one keeps the Test button disabled.
    if (WaitForSingleObject(m_player, 0) != WAIT_OBJECT_0)
      return 0;
    CloseHandle(m_player);
    m_player = nullptr;
  }
  if (!m_stopEvent)
    m_stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!m_stopEvent)
    return 0;
  ResetEvent(m_stopEvent);
  // Disabled at once, so that no second click starts a second sound; the thread enables
  // them again when it ends, whether or not anything played.
  EnableTestControls(false);
  m_player = StartDingPlayer(m_hwnd, static_cast<UINT>(SelectedDevice()), m_stopEvent);
  if (!m_player)
    EnableTestControls(true);
  return 0;
}

LRESULT SpeakerPage::OnTestState(WindowMessage& m) {
  EnableTestControls(m.wParam != 0);
  return 0;
}

void SpeakerPage::EnableTestControls(bool on) {
  EnableWindow(GetDlgItem(IDC_WIZARD_TEST), on);
  EnableWindow(GetDlgItem(IDC_WIZARD_OUTPUT), on);
}

LRESULT SpeakerPage::OnHelp(WindowMessage& m) {
  return WizardContextHelp(reinterpret_cast<const HELPINFO*>(m.lParam));
}

LRESULT SpeakerPage::OnDestroy(WindowMessage& m) {
  StopTestSound();
  WaitTestSound(kPlayerEndWaitMs);
  m.claimed = false;
  return 0;
}

void SpeakerPage::StopTestSound() {
  if (m_stopEvent)
    SetEvent(m_stopEvent);
}

bool SpeakerPage::WaitTestSound(DWORD timeoutMs) {
  if (!m_player)
    return true;
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD spent = GetTickCount() - start;
    if (spent >= timeoutMs)
      return false;
    // The thread's sent messages are taken while waiting, so it can finish.
    const DWORD r = MsgWaitForMultipleObjects(1, &m_player, FALSE, timeoutMs - spent,
                                              QS_SENDMESSAGE);
    if (r == WAIT_OBJECT_0) {
      CloseHandle(m_player);
      m_player = nullptr;
      return true;
    }
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}
