/*
 * Maps engine events and the current call flags to a reaction, and builds the log text for a call,
 * without changing any shared state. A text event goes through RegistrationResultOf first, and
 * whether that result was taken feeds into ReactToText; a state event goes through ReactToState.
 * StepsOfDelayedReset is asked later, once a reset's delay has run out. The caller carries out
 * whatever is returned.
 */
#include "CallEventRules.h"

#include <cstdio>
#include <cstring>

#include "iax2.h"
#include "voip.h"

namespace {
const char kHangupCause16[] = "HANGUPCAUSE=16";
const char kUnknownPrefix[] = "Unknown";
}  // namespace

// result is written only when the answer is true.
bool RegistrationResultOf(int textType, int regState, int& result) {
  switch (textType) {
  case VOIP_TEXT_REG_REJECTED:
  case VOIP_TEXT_REG_PROBLEM:
    result = 0;
    return true;
  case VOIP_TEXT_REG_ACCEPTED:
    result = 1;
    return true;
  case VOIP_TEXT_UNKNOWN_SESSION:
    if (regState != -1)
      return false;
    result = 2;
    return true;
  default:
    return false;
  }
}

// The message is tested before the type, so a text starting with "Unknown" causes no reaction even
// when its type is a hang-up.
TextReaction ReactToText(int textType, const char* message, bool regResultTaken, bool callShown,
                         bool callTimerOn, bool loggedOut) {
  if (std::strncmp(message, kUnknownPrefix, std::strlen(kUnknownPrefix)) == 0)
    return TextReaction::Nothing;
  // The window shows nothing of an ignored call: its end must not reset it.
  if (loggedOut && !callShown && textType != VOIP_TEXT_LOCAL_HANGUP)
    return TextReaction::Nothing;
  switch (textType) {
  case VOIP_TEXT_PEER:
    return std::strcmp(message, kHangupCause16) == 0 ? TextReaction::HangupAndRemoteReset
                                                     : TextReaction::Nothing;
  case VOIP_TEXT_REMOTE_HANGUP:
    return TextReaction::RemoteReset;
  case VOIP_TEXT_UNKNOWN_SESSION:
    // An unknown session that already served as the sign-in's "no answer" says nothing about the
    // call, so it must not end one too.
    return !regResultTaken && callShown ? TextReaction::DisconnectReset : TextReaction::Nothing;
  case VOIP_TEXT_LOCAL_HANGUP:
    return callTimerOn ? TextReaction::StopCallTimer : TextReaction::Nothing;
  default:
    return TextReaction::Nothing;
  }
}

// The bits are tested in a fixed order: a slot that is not active is free whatever else is set,
// and ringing wins over complete for an outgoing call.
StateReaction ReactToState(int state, bool loggedOut, bool callShown, bool callEndSeen) {
  if (!(state & VOIP_CALL_ACTIVE))
    return callShown && !callEndSeen ? StateReaction::EndedByEngine : StateReaction::Nothing;
  if (state & VOIP_CALL_OUTGOING) {
    if (state & VOIP_CALL_RINGING)
      return StateReaction::OutgoingRinging;
    if (state & VOIP_CALL_COMPLETE)
      return StateReaction::OutgoingAnswered;
    return StateReaction::OutgoingConnecting;
  }
  // While logged out, a ringing call falls through here and ends as IncomingIgnored, unless the
  // complete bit is set as well.
  if ((state & VOIP_CALL_RINGING) && !loggedOut)
    return StateReaction::IncomingRinging;
  if (state & VOIP_CALL_COMPLETE)
    return StateReaction::IncomingAnswered;
  return StateReaction::IncomingIgnored;
}

DelayedResetSteps StepsOfDelayedReset(int pending, bool callShown) {
  DelayedResetSteps steps{};
  // A call that began within the second keeps its call timer, call time, status line and
  // buttons.
  if (callShown)
    return steps;
  // pending is a bit set: 3 means both resets wait, and the disconnect steps then run. With 1
  // alone the timer and the button's look are left out, because the remote reset has dealt with
  // them at once.
  steps.stopCallTimer = (pending & kDisconnectResetPending) != 0;
  steps.clearStatus = true;
  steps.clearLook = (pending & kDisconnectResetPending) != 0;
  steps.enableCallButton = true;
  return steps;
}

std::string WithoutSecret(const std::string& dialString) {
  size_t colon = dialString.find(':');
  if (colon == std::string::npos)
    return dialString;
  // The last '@' counts because the secret may hold one: "user:1@2@host" becomes "user:@host".
  // Without an '@' after the colon, everything behind the colon goes: "a@b:12" becomes "a@b:".
  size_t at = dialString.rfind('@');
  if (at == std::string::npos || at < colon)
    return dialString.substr(0, colon + 1);
  return dialString.substr(0, colon + 1) + dialString.substr(at);
}

std::string EscapedForLog(const std::string& text) {
  // The first call, without a buffer, only measures. The second is given one more byte than that,
  // the string's own terminator.
  std::string out(IaxEscapeText(nullptr, 0, text.data(), text.size()), '\0');
  IaxEscapeText(&out[0], out.size() + 1, text.data(), text.size());
  return out;
}

std::string StateEventLogLine(int callNo, const char* remote, const char* remoteName,
                              const char* local, const char* localContext, bool outgoing) {
  std::string name = outgoing ? WithoutSecret(remoteName) : std::string(remoteName);
  // The longest int, "-2147483648", takes 11 characters and a terminator, so 16 is enough.
  char number[16];
  std::snprintf(number, sizeof number, "%i", callNo);
  return std::string(number) + ", " + EscapedForLog(remote) + ", " + EscapedForLog(name) +
         ", " + EscapedForLog(local) + ", " + EscapedForLog(localContext);
}
