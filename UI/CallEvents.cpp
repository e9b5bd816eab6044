#include "CallEvents.h"

#include "AppState.h"

// For now only the registration result is taken; the windows learn nothing of calls yet.
int IaxEventCallback(VoipEvent event) {
  if (event.type == VOIP_EVENT_LEVELS)
    return 1;
  if (event.type != VOIP_EVENT_TEXT)
    return 0;
  switch (event.ev.text.type) {
  case VOIP_TEXT_REG_REJECTED:
  case VOIP_TEXT_REG_PROBLEM:
    g_nRegState = 0;
    break;
  case VOIP_TEXT_REG_ACCEPTED:
    g_nRegState = 1;
    break;
  case VOIP_TEXT_UNKNOWN_SESSION:
    if (g_nRegState == -1)
      g_nRegState = 2;
    break;
  default:
    break;
  }
  return 0;
}

void AcceptIncomingCall() {
  voip_answer_call(g_IncomingCall.callNo);
  voip_select_call(g_IncomingCall.callNo);
}

void RejectIncomingCall() {
  voip_reject_selected_call();
}
