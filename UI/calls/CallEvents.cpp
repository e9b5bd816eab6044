#include "CallEvents.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>

#include "AppMessages.h"
#include "AppState.h"
#include "CallEventRules.h"
#include "CallRecord.h"
#include "CallView.h"
#include "Logger.h"
#include "Settings.h"
#include "VoiceEngine.h"

namespace {

constexpr int kChannel = 0;
constexpr unsigned kResetDelayMs = 1000;
constexpr DWORD kRingFrameMs = 1000;

struct QueuedEvent {
  VoipEvent event;
  bool regResultTaken;  // the callback already gave the sign-in its result
};

// Before a window is attached there is nothing to show: the events wait, and what runs
// meanwhile still changes the call state and reaches the engine, without its window steps.
NoCallView g_noView;
// The main window, attached before its first event; read by the engine and ring threads.
std::atomic<CallView*> g_view{nullptr};

std::mutex g_queueLock;
std::deque<QueuedEvent> g_queue;

// UI thread only.
bool g_delivering;
bool g_callEndSeen;  // the shown call's end was announced; a freed slot is only its echo
int g_pendingResets;

Logger& Log() {
  return GetLogger();
}

bool HasView() {
  return g_view.load() != nullptr;
}

CallView& View() {
  CallView* view = g_view.load();
  return view ? *view : g_noView;
}

void StopVoiceEngine() {
  g_pVoiceEngine->VE_StopSend(kChannel);
  g_pVoiceEngine->VE_StopPlayout(kChannel);
}

void StopCallTimer() {
  g_bCallTimerOn = 0;
  View().StopCallTimer();
}

void FinishReset() {
  DelayedResetSteps steps = StepsOfDelayedReset(g_pendingResets, g_bInCall || g_bIncoming);
  g_pendingResets = 0;
  if (steps.stopCallTimer) {
    StopCallTimer();
    View().RefreshBalanceLater();
  }
  if (steps.clearStatus)
    View().SetStatusText("");
  if (steps.clearLook)
    View().SetClearButtonLook(ClearLook::Clear);
  if (steps.enableCallButton)
    View().EnableCallButton(true);
}

void FinishResetLater(int reset) {
  g_pendingResets |= reset;
  View().RunLater(kResetDelayMs, FinishReset);
}

// The peer ended the call (or the engine did): the window goes back to idle.
void ResetAfterRemoteEnd() {
  g_callEndSeen = true;
  g_bIncoming = false;
  g_bInCall = false;
  StopVoiceEngine();
  StopCallTimer();
  View().RefreshBalanceLater();
  View().SetStatusText("Call Disconnected.");
  View().SetClearButtonLook(ClearLook::Clear);
  StopRingAnimation();
  View().StopRing();
  FinishResetLater(kRemoteResetPending);
}

// The call was lost: hang it up here as well.
void ResetAfterDisconnect() {
  g_callEndSeen = true;
  StopRingAnimation();
  View().StopRing();
  g_bIncoming = false;
  g_bInCall = false;
  View().SetStatusText("Disconnecting");
  voip_hangup_selected_call();
  StopVoiceEngine();
  FinishResetLater(kDisconnectResetPending);
}

DWORD WINAPI RingAnimationThread(LPVOID stopEvent) {
  HANDLE stop = static_cast<HANDLE>(stopEvent);
  for (;;) {
    g_nRingFrame = 1;
    View().RedrawRingFace();
    if (WaitForSingleObject(stop, kRingFrameMs) == WAIT_OBJECT_0)
      break;
    g_nRingFrame = 2;
    View().RedrawRingFace();
    if (WaitForSingleObject(stop, kRingFrameMs) == WAIT_OBJECT_0)
      break;
  }
  g_nRingFrame = -1;
  View().RedrawRingFace();
  CloseHandle(stop);
  return 0;
}

// A stop event of its own for this call: the animation thread holds a second handle to it,
// so the event lives until both the thread and the code that stops the ring let go.
void StartRingAnimation() {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!event)
    return;
  if (g_hRingStopEvent)
    CloseHandle(g_hRingStopEvent);
  g_hRingStopEvent = event;
  HANDLE threadCopy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &threadCopy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return;
  HANDLE thread = CreateThread(nullptr, 0, RingAnimationThread, threadCopy, 0, nullptr);
  if (thread)
    CloseHandle(thread);
  else
    CloseHandle(threadCopy);
}

void HandleTextEvent(const VoipTextEvent& text, bool regResultTaken) {
  LogPrintf(Log(), "Soft Phone: STATUS %s.", EscapedForLog(text.message).c_str());
  if (text.type == VOIP_TEXT_REMOTE_HANGUP || text.type == VOIP_TEXT_LOCAL_HANGUP)
    g_callEndSeen = true;
  switch (ReactToText(text.type, text.message, regResultTaken, g_bInCall || g_bIncoming,
                      HasView() && g_bCallTimerOn, g_bLoggedOut != 0)) {
  case TextReaction::HangupAndRemoteReset:
    voip_hangup_selected_call();
    ResetAfterRemoteEnd();
    break;
  case TextReaction::RemoteReset:
    ResetAfterRemoteEnd();
    break;
  case TextReaction::DisconnectReset:
    ResetAfterDisconnect();
    break;
  case TextReaction::StopCallTimer:
    StopCallTimer();
    break;
  case TextReaction::Nothing:
    break;
  }
}

void HandleUnit(const QueuedEvent& unit) {
  const VoipEvent& e = unit.event;
  if (e.type == VOIP_EVENT_STATE) {
    LogPrintf(Log(), "Event call no %d", e.ev.state.callNo);
    LogPrintf(Log(), "Event state %d", e.ev.state.state);
    HandleStateEvent(e.ev.state);
    LogPrintf(Log(), "Returned from HandleStateEvent");
  } else {
    HandleTextEvent(e.ev.text, unit.regResultTaken);
  }
}

}  // namespace

void AttachCallView(CallView* view) {
  g_view = view;
}

void StopRingAnimation() {
  if (g_hRingStopEvent)
    SetEvent(g_hRingStopEvent);
  g_nRingFrame = -1;
}

int IaxEventCallback(VoipEvent event) {
  if (event.type == VOIP_EVENT_LEVELS)
    return 1;
  bool regResultTaken = false;
  if (event.type == VOIP_EVENT_TEXT) {
    int result;
    int waiting = -1;
    if (RegistrationResultOf(event.ev.text.type, g_nRegState, result)) {
      // "No answer" only while the sign-in still waits; a late one must not replace it.
      if (event.ev.text.type == VOIP_TEXT_UNKNOWN_SESSION)
        regResultTaken = g_nRegState.compare_exchange_strong(waiting, result);
      else {
        g_nRegState = result;
        regResultTaken = true;
      }
    }
  } else if (event.type != VOIP_EVENT_STATE || event.ev.state.callNo != 0) {
    return 0;
  }

  {
    std::lock_guard<std::mutex> guard(g_queueLock);
    g_queue.push_back({event, regResultTaken});
  }
  if (View().OnViewThread())
    DeliverCallEvents();
  else
    View().WakeForCallEvents();
  return 0;
}

void DeliverCallEvents() {
  if (g_delivering)
    return;
  g_delivering = true;
  for (;;) {
    QueuedEvent unit;
    {
      std::lock_guard<std::mutex> guard(g_queueLock);
      if (g_queue.empty())
        break;
      unit = g_queue.front();
      g_queue.pop_front();
    }
    HandleUnit(unit);
  }
  g_delivering = false;
}

int HandleStateEvent(VoipStateEvent event) {
  if (event.state & VOIP_CALL_RINGING)
    LogPrintf(Log(), "HandleStateEvent: incoming call");
  StateReaction reaction =
      ReactToState(event.state, g_bLoggedOut != 0, g_bInCall || g_bIncoming, g_callEndSeen);
  if (!(event.state & VOIP_CALL_ACTIVE)) {
    // A time-out the engine decided on its own: nobody else tells the window.
    if (reaction == StateReaction::EndedByEngine)
      ResetAfterRemoteEnd();
    LogPrintf(Log(), "returning from handle state event");
    return 0;
  }
  g_callEndSeen = false;

  bool outgoing = (event.state & VOIP_CALL_OUTGOING) != 0;
  LogPrintf(Log(), "%s",
            StateEventLogLine(event.callNo, event.remote, event.remoteName, event.local,
                              event.localContext, outgoing)
                .c_str());
  switch (reaction) {
  case StateReaction::OutgoingRinging:
    View().SetStatusText("Ringing(Out)");
    LogPrintf(Log(), "Ringing outbound call no %d", event.callNo);
    break;
  case StateReaction::OutgoingAnswered:
    View().SetStatusText("Call Accepted");
    g_nCallSeconds = 0;
    View().StartCallTimer();
    g_bCallTimerOn = 1;
    LogPrintf(Log(), "Call No %d: Answered", event.callNo);
    // The number that was dialled, as the engine holds it: never the dial string.
    if (IsFirstCallRecord())
      PrepareCallRecord(CurrentWebAccount(), std::time(nullptr), event.remote);
    break;
  case StateReaction::OutgoingConnecting:
    View().SetStatusText("Connecting..");
    LogPrintf(Log(), "Call No %d: Connecting...", event.callNo);
    break;
  case StateReaction::IncomingRinging:
    LogPrintf(Log(), "Incoming Call");
    View().SetStatusText("Ringing(In)");
    View().EnableCallButton(true);
    View().SetClearButtonLook(ClearLook::Reject);
    g_bIncoming = true;
    g_bInCall = false;
    g_IncomingCall = event;
    View().StartRing();
    StartRingAnimation();
    break;
  case StateReaction::IncomingAnswered:
    LogPrintf(Log(), "complete");
    View().StopRing();
    LogPrintf(Log(), "Call No %d: Call answered ", event.callNo);
    View().SetClearButtonLook(ClearLook::Clear);
    break;
  case StateReaction::IncomingIgnored:
  case StateReaction::EndedByEngine:
  case StateReaction::Nothing:
    LogPrintf(Log(), "not accepted yet, should not happen");
    break;
  }
  LogPrintf(Log(), "returning from handle state event");
  return 0;
}

void AcceptIncomingCall() {
  int callNo = g_IncomingCall.callNo;
  voip_answer_call(callNo);
  voip_select_call(callNo);
  View().SetStatusText("Call Accepted");
  std::fputs("Call ACCEPTED.\n", stdout);
  LogPrintf(Log(), "Call No %d: Call ACCEPTED.", callNo);
  View().EnableCallButton(false);
  View().SetClearButtonLook(ClearLook::Hangup);
}

// The ringing call is the selected one: the engine's one call slot is selected from the
// start. Selecting it here would answer it before the rejection.
void RejectIncomingCall() {
  voip_reject_selected_call();
  std::fputs("Call REJECTED.\n", stdout);
  View().SetStatusText("Rejected Incoming");
  LogPrintf(Log(), "Call No %d:Call REJECTED.", g_IncomingCall.callNo);
  View().SetClearButtonLook(ClearLook::Clear);
}
