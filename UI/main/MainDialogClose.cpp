// The main window's ways out, and what it keeps for them: the levels read at start and the
// default sound devices handed over by WM_COPYDATA.
#include "MainDialog.h"

#include <cstring>

#include "AppDirectory.h"
#include "AppMessages.h"
#include "AppSettings.h"
#include "AppState.h"
#include "DeviceHandOver.h"
#include "EngineBinding.h"
#include "KeypadDialog.h"
#include "Logger.h"
#include "PhoneIni.h"
#include "RecentNumbers.h"
#include "RecentCallList.h"
#include "RegistryValue.h"
#include "SoundMapper.h"
#include "VoiceEngine.h"
#include "WipeSecret.h"
#include "resource.h"

namespace {
constexpr int kChannel = 0;
constexpr DWORD kHangupWaitMs = 1000;
constexpr char kSearchPage[] = "search.htm";
}  // namespace

// Enter presses the default button, Dial (1016), and does nothing while Dial is disabled:
// IDOK comes only from another program. Ending the program for it would skip the hang-up
// and every save.
LRESULT MainDialog::OnOK(WindowMessage&) {
  return 0;
}

LRESULT MainDialog::OnCloseButton(WindowMessage& m) {
  CloseDown(m.CommandId());
  return 0;
}

LRESULT MainDialog::OnClose(WindowMessage&) {
  CloseDown(0);
  DestroyWindow();
  PostQuitMessage(0);
  return 0;
}

// The one way out that saves: the Close button, the system menu's Close and Alt+F4.
void MainDialog::CloseDown(int exitCode) {
  DeleteFileA((GetAppDirectory() + "\\" + kSearchPage).c_str());

  if (g_bInCall || g_bIncoming) {
    voip_hangup_selected_call();
    g_pVoiceEngine->VE_StopPlayout(kChannel);
    Sleep(kHangupWaitMs);
    g_bInCall = false;
    SetClearButtonLook(ClearLook::Clear);
  }

  SaveAndGiveBack();

  // Hangs up, gives the hang-up a second to leave and ends the engine thread (bounded).
  StopEngine();

  CloseSignInWindow();
  DestroyKeypad();

  CloseAndQuit(exitCode);
  voip_clear_registrations();
}

// The session ends with the dialer open; the system ends the process soon after this
// returns. What the close path keeps and gives back, nothing asked of the user, and no wait
// but the one the hang-up needs to leave.
LRESULT MainDialog::OnEndSession(WindowMessage& m) {
  if (!m.wParam)
    return 0;  // the session goes on
  // The hang-up first, with its second to leave; the process is not ended while this runs.
  if (g_bInCall || g_bIncoming)
    StopEngine();
  else
    voip_stop_processing_thread();
  SaveAndGiveBack();
  return 0;
}

// Recent numbers, levels and mute for the next run; the levels and default devices found at
// start given back; the PIN and the dial strings that carry it wiped.
void MainDialog::SaveAndGiveBack() {
  if (m_bSaved)
    return;
  m_bSaved = true;
  // Written only once the sign-in has read the list from the file: a session that ends
  // between the acceptance and that read leaves the file as it was.
  SaveRecentNumbers(g_RecentCalls, g_szAccount, g_szPin, g_szServer);
  g_RecentCalls.Reset();
  WipeSecret(g_szPin, sizeof g_szPin);

  VolumeDetailsSettings volumes = AppVolumeDetails();
  volumes.SaveVolumes(kVolumeDetailsKey, "", HKEY_CURRENT_USER);
  volumes.SaveMuteFlags(g_bMicMuted, g_bSpeakerMuted);

  g_pVoiceEngine->VE_SetMicVolume(static_cast<unsigned>(m_nStartMicLevel));
  g_pVoiceEngine->VE_SetSpeakerVolume(static_cast<unsigned>(m_nStartSpeakerVolume));
  if (m_bRestoreDevices)
    RestoreDefaultDevices();
}

void MainDialog::CloseAndQuit(int exitCode) {
  ClearLogFile(GetLogger());
  DestroyWindow();
  PostQuitMessage(exitCode);
}

// Another program's would take the levels and the keypad from a running session.
LRESULT MainDialog::OnRestoreAudio(WindowMessage&) {
  if (!m_ownMessages.Take(WM_RESTORE_AUDIO))
    return 0;
  g_pVoiceEngine->VE_SetMicVolume(static_cast<unsigned>(m_nStartMicLevel));
  g_pVoiceEngine->VE_SetSpeakerVolume(static_cast<unsigned>(m_nStartSpeakerVolume));
  if (m_bRestoreDevices)
    RestoreDefaultDevices();
  DestroyKeypad();
  return 0;
}

void MainDialog::DestroyKeypad() {
  if (m_pKeypad && m_pKeypad->IsWindow())
    m_pKeypad->DestroyWindow();
  delete m_pKeypad;
  m_pKeypad = nullptr;
}

void MainDialog::RestoreDefaultDevices() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSoundMapperKey, 0, KEY_ALL_ACCESS, &key) !=
      ERROR_SUCCESS)
    return;
  if (m_szSavedPlayback[0])
    WriteRegString(key, "Playback", m_szSavedPlayback);
  if (m_szSavedRecord[0])
    WriteRegString(key, "Record", m_szSavedRecord);
  RegCloseKey(key);
}

LRESULT MainDialog::OnCopyData(WindowMessage& m) {
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const COPYDATASTRUCT* copy = reinterpret_cast<const COPYDATASTRUCT*>(m.lParam);
  DeviceHandOver devices;
  if (!copy || !ReadDeviceHandOver(copy->lpData, copy->cbData, devices))
    return FALSE;
  // Both names fit: the text holds at most kMaxHandOverChars characters.
  std::strcpy(m_szSavedPlayback, devices.playback.c_str());
  std::strcpy(m_szSavedRecord, devices.record.c_str());
  m_bRestoreDevices = 1;
  return TRUE;
}
