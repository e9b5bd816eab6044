/*
 * Turns the call flags into the action of each button, as plain decisions without side effects.
 */
#include "CallButtons.h"

const char kHangingUpText[] = "Hanging up call...";
const char kConnectionLostText[] = "Call Disconnected - Internet connection lost.";

DialAction DialButtonAction(bool inCall, bool incoming) {
  if (!inCall && !incoming)
    return DialAction::Dial;
  if (incoming && !inCall)
    return DialAction::Answer;
  return DialAction::Nothing;
}

ClearSteps ClearButtonSteps(bool inCall, bool incoming, bool online) {
  ClearSteps s = {};
  if (!inCall && !incoming) {
    s.clearOnly = true;
    return s;
  }
  // An answered incoming call may have both flags set; inCall wins, so it is hung up, not
  // rejected.
  s.reject = !inCall;
  s.hangup = inCall;
  s.stopMedia = inCall || !online;
  if (!online)
    s.status = kConnectionLostText;
  else if (inCall)
    s.status = kHangingUpText;
  return s;
}
