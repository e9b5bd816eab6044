#pragma once
#include <string>

// What the call handling makes of each engine event, decided apart from the windows so the
// decisions can be checked on any platform. The state bits and text types are the engine's
// (voip.h).

// The registration result a text event gives the waiting sign-in: 0 rejected, 1 accepted,
// 2 no answer. False when the event gives none; an event for a session the engine does not
// hold gives one only while the sign-in waits (regState -1).
bool RegistrationResultOf(int textType, int regState, int& result);

enum class TextReaction {
  Nothing,
  HangupAndRemoteReset,  // the peer's "HANGUPCAUSE=16"
  RemoteReset,           // the peer hung up or rejected
  DisconnectReset,       // the call was lost: hang it up here as well
  StopCallTimer,         // the call was hung up here
};
// regResultTaken: the event already gave the registration result. callShown: the window
// shows a call (placed, answered or ringing). loggedOut: calls that still come in after a
// log-out are ignored, and so is their end.
TextReaction ReactToText(int textType, const char* message, bool regResultTaken, bool callShown,
                         bool callTimerOn, bool loggedOut);

enum class StateReaction {
  Nothing,             // a freed slot the window already knows of, or an unexpected state
  EndedByEngine,       // the engine freed the slot on its own while the window shows the call
  OutgoingConnecting,
  OutgoingRinging,
  OutgoingAnswered,
  IncomingRinging,
  IncomingAnswered,
  IncomingIgnored,     // rings while signed out, or any other state of an incoming call
};
// callEndSeen: the end of the shown call was already announced (a hang-up or rejection by
// either side), so a freed slot is only its echo.
StateReaction ReactToState(int state, bool loggedOut, bool callShown, bool callEndSeen);

// What the delayed half of a reset does, one second after the call ended. pending holds the
// resets waiting (kRemoteResetPending, kDisconnectResetPending); callShown: the window shows a
// call again (placed, answered or ringing within that second).
constexpr int kRemoteResetPending = 1;
constexpr int kDisconnectResetPending = 2;
struct DelayedResetSteps {
  bool stopCallTimer;    // and a balance refresh after it
  bool clearStatus;
  bool clearLook;        // the Clear button's look back to "Clear"
  bool enableCallButton;
};
DelayedResetSteps StepsOfDelayedReset(int pending, bool callShown);

// The dial string without its secret: the text after the first ":" up to the last "@" is
// left out, so no PIN reaches a log line whatever characters it holds.
std::string WithoutSecret(const std::string& dialString);

// Text that came from outside (the peer, the server) as it goes into a log line: control
// characters escaped, so it cannot end the line and start one of its own.
std::string EscapedForLog(const std::string& text);

// "callNo, remote, remoteName, local, localContext" for the log, each escaped; the remote name of an
// outgoing call is its dial string and loses its secret.
std::string StateEventLogLine(int callNo, const char* remote, const char* remoteName,
                              const char* local, const char* localContext, bool outgoing);
