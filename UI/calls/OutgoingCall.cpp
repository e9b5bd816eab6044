/*
 * Turns a number into a placed call and keeps the window in step with it. PlaceOutgoingCall judges
 * success by the selected call's state after voip_place_call, and only then starts the media and
 * records the dial string among the recent calls.
 */
#include "OutgoingCall.h"

#include "AppState.h"
#include "CallView.h"
#include "DialString.h"
#include "EngineBinding.h"
#include "RecentCallList.h"
#include "VoiceEngine.h"
#include "voip.h"

namespace {
constexpr int kChannel = 0;
constexpr char kTooLongToDial[] =
    "The voice server's address is too long to call this number. Please check the address "
    "in Phone.ini.";
constexpr char kCannotCall[] = "Cannot call";

bool SelectedCallIsOutgoing() {
  // Both bits must be set: an active call that came in does not count as placed.
  const int wanted = VOIP_CALL_ACTIVE | VOIP_CALL_OUTGOING;
  return (voip_call_state(voip_selected_call()) & wanted) == wanted;
}
}  // namespace

void StartCallMedia() {
  if (!g_bMicMuted) {
    g_pVoiceEngine->VE_SetAGCStatus(0);
    g_pVoiceEngine->VE_StartSend(kChannel);
  }
  if (!g_bSpeakerMuted)
    g_pVoiceEngine->VE_StartPlayout(kChannel);
}

bool PlaceOutgoingCall(HWND owner, CallView& view, const std::string& number) {
  // The engine takes a target of at most 127 characters; a cut one would call someone
  // else, or no one.
  std::string dial;
  if (!MakeDialString(g_szAccount, g_szPin, g_szServer, number, dial)) {
    MessageBoxA(owner, kTooLongToDial, kCannotCall, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  view.EnableCallButton(false);
  view.SetClearButtonLook(ClearLook::Hangup);
  g_bInCall = true;
  SelectCodec(g_nConnection);
  voip_place_call(dial.c_str());
  if (!SelectedCallIsOutgoing()) {
    // Takes back the three changes made before the call, in reverse order; media has not started
    // yet.
    g_bInCall = false;
    view.SetClearButtonLook(ClearLook::Clear);
    view.EnableCallButton(true);
    return false;
  }
  StartCallMedia();
  g_RecentCalls.Add(dial);
  return true;
}
