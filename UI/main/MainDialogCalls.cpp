// The call controls of the main window: Dial/Answer, Clear/Hangup, the mute buttons, and
// the view the call handling and the buddy tree show calls on.
#include "MainDialog.h"

#include <string>

#include "AppMessages.h"
#include "AppState.h"
#include "CallButtons.h"
#include "CallEvents.h"
#include "DialNumber.h"
#include "HttpTransport.h"
#include "InternetCheck.h"
#include "MixerControl.h"
#include "OutgoingCall.h"
#include "Settings.h"
#include "VoiceEngine.h"
#include "resource.h"

namespace {
constexpr int kChannel = 0;
constexpr int kFieldReadChars = 63;
// One above the call timer's id: both timers belong to the same window, and with equal ids
// starting or killing one would replace or end the other.
constexpr UINT_PTR kLaterTimer = IDT_CALL_TIMER + 1;
constexpr DWORD kOfflineNoticeMs = 1000;
constexpr int kUnmutedMicLevel = kDefaultMicLevel;
constexpr int kUnmutedSpeakerVolume = kDefaultSpeakerVolume;

constexpr char kNothingToDial[] = "Please dial a number before making a call.";
constexpr char kCannotCall[] = "Cannot call";

// Repaints at once because a caller may block the window's thread right afterwards, as
// HangupOrClear does with its Sleep.
void SetTextNow(HWND window, const char* text) {
  SetWindowTextA(window, text);
  RedrawNow(window);
}

std::string NumberFieldText() {
  char text[kFieldReadChars + 1] = {};
  GetWindowTextA(g_hNumberEdit, text, sizeof text);
  return text;
}
}  // namespace

void RedrawNow(HWND window) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Whether the button goes on or off, the focus ends in the number field with nothing selected:
// equal start and end only place the caret, so with 5 characters 5, 5 puts it after the last one.
void MainDialog::EnableCallButton(bool on) {
  EnableWindow(g_hCallButton, on);
  RedrawNow(g_hCallButton);
  SetFocus(g_hNumberEdit);
  int length = GetWindowTextLengthA(g_hNumberEdit);
  SendMessageA(g_hNumberEdit, EM_SETSEL, length, length);
}

void MainDialog::SetStatusText(const char* text) {
  SetTextNow(g_hStatusLabel, text);
}

void MainDialog::ShowNumber(const char* text) {
  SetTextNow(g_hNumberEdit, text);
}

// Starting it while it already runs only restarts the current second, since the id is the same; no
// second timer appears.
void MainDialog::StartCallTimer() {
  SetTimer(g_hMainWnd, IDT_CALL_TIMER, 1000, nullptr);
}

void MainDialog::StopCallTimer() {
  KillTimer(g_hMainWnd, IDT_CALL_TIMER);
}

// Sent, not posted: the ring message has been handled when this returns, and a caller on another
// thread waits for the window's thread.
void MainDialog::StartRing() {
  SendMessageA(g_hMainWnd, WM_START_RING, 0, 0);
}

void MainDialog::StopRing() {
  SendMessageA(g_hMainWnd, WM_STOP_RING, 0, 0);
}

// Posted, so the caller goes on before the refresh runs; HangupOrClear sends the same message and
// waits for it instead.
void MainDialog::RefreshBalanceLater() {
  PostMessageA(g_hMainWnd, WM_REFRESH_BALANCE, 0, 0);
}

// There is one slot and one timer id, so a later call replaces a task still waiting. With
// RunLater(500, A) and, 200 ms later, RunLater(500, B), A never runs and B runs about 700 ms after
// the first call.
void MainDialog::RunLater(unsigned ms, void (*task)()) {
  m_pLaterTask = task;
  SetTimer(g_hMainWnd, kLaterTimer, ms, RunLaterTask);
}

void CALLBACK MainDialog::RunLaterTask(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  // Window timers repeat until killed. The timer is killed and the slot emptied before the task
  // runs, so that a task may call RunLater itself without losing its new entry.
  KillTimer(hwnd, id);
  if (void (*task)() = g_MainDialog.m_pLaterTask) {
    g_MainDialog.m_pLaterTask = nullptr;
    task();
  }
}

// The engine and ring threads call these: g_hMainWnd is set before they start and never
// changes.
bool MainDialog::OnViewThread() const {
  return g_hMainWnd && GetWindowThreadProcessId(g_hMainWnd, nullptr) == GetCurrentThreadId();
}

void MainDialog::WakeForCallEvents() {
  if (g_hMainWnd)
    PostMessageA(g_hMainWnd, WM_CALL_EVENTS, 0, 0);
}

void MainDialog::RedrawRingFace() {
  if (g_hMainWnd)
    PostMessageA(g_hMainWnd, WM_RING_FACE, 0, 0);
}

void MainDialog::SetClearButtonLook(ClearLook look) {
  if (!g_hMainWnd)
    return;
  const WPARAM number = static_cast<WPARAM>(look);
  // On the window's own thread the new look is in place on return. From another thread it is
  // posted, so that thread never waits for the window's.
  if (GetWindowThreadProcessId(g_hMainWnd, nullptr) == GetCurrentThreadId())
    SendMessageA(g_hMainWnd, WM_SET_CLEAR_LOOK, number, 0);
  else
    PostMessageA(g_hMainWnd, WM_SET_CLEAR_LOOK, number, 0);
}

LRESULT MainDialog::DialOrAnswer(WindowMessage&) {
  // Any program can post the command: it counts only as a press of the button shown.
  if (!IsWindowEnabled(m_btnDial.hwnd()) || g_bLoggedOut)
    return 0;
  switch (DialButtonAction(g_bInCall, g_bIncoming)) {
  case DialAction::Nothing:
    return 0;
  case DialAction::Answer:
    StopRingAnimation();
    // An answered call keeps both flags set: in a call, and one that came in. The ring message is
    // sent, so its handler has returned before the call is accepted.
    g_bIncoming = true;
    g_bInCall = true;
    SendMessageA(m_hwnd, WM_STOP_RING, 0, 0);
    AcceptIncomingCall();
    StartCallMedia();
    g_nRingFrame = -1;
    return 0;
  case DialAction::Dial:
    break;
  }

  // The text is read before the field is emptied, and its stripped form is put back before the
  // checks below, so the number stays in the field when one of them stops the call.
  std::string text = StripDialPrefix(NumberFieldText());
  SetWindowTextA(g_hNumberEdit, "");
  SetTextNow(g_hNumberEdit, text.c_str());
  if (!InternetConnectedOrTold())
    return 0;
  std::string digits = ToDialDigits(text);
  if (digits.empty()) {
    MessageBoxA(m_hwnd, kNothingToDial, kCannotCall, MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  PlaceOutgoingCall(m_hwnd, *this, digits);
  return 0;
}

LRESULT MainDialog::HangupOrClear(WindowMessage&) {
  // The steps are chosen once, from the flags as they stand on entry; the code below clears those
  // flags midway and still follows this choice. LogOut also calls this method directly, with a
  // message it builds itself.
  ClearSteps steps = ClearButtonSteps(g_bInCall, g_bIncoming, IsInternetConnected());
  if (steps.clearOnly) {
    SetTextNow(g_hNumberEdit, "");
    SetTextNow(g_hStatusLabel, "");
  } else {
    StopRingAnimation();
    if (steps.reject) {
      // Both flags drop before the rejection, so code that reads them while it runs already sees
      // no call.
      g_bIncoming = false;
      g_bInCall = false;
      SendMessageA(m_hwnd, WM_STOP_RING, 0, 0);
      RejectIncomingCall();
    }
    if (steps.hangup)
      voip_hangup_selected_call();
    if (steps.stopMedia) {
      g_pVoiceEngine->VE_StopSend(kChannel);
      g_pVoiceEngine->VE_StopPlayout(kChannel);
    }
    if (steps.status)
      SetStatusText(steps.status);
    // This compares addresses, not characters: the pause comes only when status points to
    // kConnectionLostText itself. SetStatusText has already painted the line, so it stays visible
    // while Sleep holds up the window's thread.
    if (steps.status == kConnectionLostText)
      Sleep(kOfflineNoticeMs);  // long enough to read before the line is emptied

    SetStatusText("");
    EnableCallButton(true);
    SetClearButtonLook(ClearLook::Clear);
    RedrawNow(m_btnClear.hwnd());
    g_bIncoming = false;
    g_bInCall = false;
    SendMessageA(m_hwnd, WM_REFRESH_BALANCE, 0, 0);
  }
  SetWindowTextA(g_hNumberEdit, "");
  SetFocus(g_hNumberEdit);
  return 0;
}

LRESULT MainDialog::OnMuteSpeaker(WindowMessage&) {
  g_bSpeakerMuted = !g_bSpeakerMuted;
  if (g_bSpeakerMuted) {
    // When SetVolume reports failure, the same level goes to ReopenSetVolume. Unmuting below does
    // likewise, but with the fixed default: the level from before the mute is not remembered.
    if (!g_SpeakerMixer.SetVolume(0, -1))
      g_SpeakerMixer.ReopenSetVolume(0);
    m_sliderSpeaker.SetPos(0, true);
    m_btnMuteSpeaker.SetCheck(1);
    if (g_bInCall)
      g_pVoiceEngine->VE_StopPlayout(kChannel);
  } else {
    if (g_bInCall)
      g_pVoiceEngine->VE_StartPlayout(kChannel);
    if (!g_SpeakerMixer.SetVolume(kUnmutedSpeakerVolume, -1))
      g_SpeakerMixer.ReopenSetVolume(kUnmutedSpeakerVolume);
    m_sliderSpeaker.SetPos(kUnmutedSpeakerVolume, true);
    m_btnMuteSpeaker.SetCheck(0);
  }
  SetFocus(g_hNumberEdit);
  return 0;
}

LRESULT MainDialog::OnMuteMicrophone(WindowMessage&) {
  g_bMicMuted = !g_bMicMuted;
  ApplyMicMute();
  if (g_bMicMuted) {
    // Also outside a call: a level left up while muted reads, at the next activation, as
    // a level set outside the dialer, which would lift the mute.
    g_pVoiceEngine->VE_SetMicVolume(0);
    m_sliderMic.SetPos(0, true);
    m_btnMuteMic.SetCheck(1);
    g_pVoiceEngine->VE_StopSend(kChannel);
  } else {
    // Muting stops sending in or out of a call, but unmuting starts it only during one.
    if (g_bInCall) {
      g_pVoiceEngine->VE_SetAGCStatus(0);
      g_pVoiceEngine->VE_StartSend(kChannel);
    }
    g_pVoiceEngine->VE_SetMicVolume(kUnmutedMicLevel);
    m_sliderMic.SetPos(kUnmutedMicLevel, true);
    m_btnMuteMic.SetCheck(0);
  }
  SetFocus(g_hNumberEdit);
  return 0;
}

// The voice engine carries no call audio: what the peer hears is the call engine's
// capture, so that is what muting silences, in a call or before one.
void MainDialog::ApplyMicMute() {
  // Passes on the flag's present value instead of toggling, so g_bMicMuted must be changed before
  // the call, and repeating the call changes nothing.
  voip_set_input_muted(g_bMicMuted ? 1 : 0);
}
