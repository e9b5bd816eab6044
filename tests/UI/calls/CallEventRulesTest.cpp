#include <gtest/gtest.h>

#include <string>

#include "CallEventRules.h"
#include "voip.h"

namespace {

struct RegCase {
  int textType;
  int regState;
  bool gives;
  int result;
};

class RegistrationResult : public testing::TestWithParam<RegCase> {};

TEST_P(RegistrationResult, FromTextType) {
  const RegCase& c = GetParam();
  int result = 99;
  EXPECT_EQ(RegistrationResultOf(c.textType, c.regState, result), c.gives);
  if (c.gives)
    EXPECT_EQ(result, c.result);
  else
    EXPECT_EQ(result, 99);
}

// A problem counts as a rejection; an event for an unknown session is the silent server's
// sign only while the sign-in waits.
INSTANTIATE_TEST_SUITE_P(
    Texts, RegistrationResult,
    testing::Values(RegCase{VOIP_TEXT_REG_REJECTED, -1, true, 0},
                    RegCase{VOIP_TEXT_REG_PROBLEM, -1, true, 0},
                    RegCase{VOIP_TEXT_REG_ACCEPTED, -1, true, 1},
                    RegCase{VOIP_TEXT_REG_ACCEPTED, 1, true, 1},
                    RegCase{VOIP_TEXT_UNKNOWN_SESSION, -1, true, 2},
                    RegCase{VOIP_TEXT_UNKNOWN_SESSION, 1, false, 0},
                    RegCase{VOIP_TEXT_REMOTE_HANGUP, -1, false, 0},
                    RegCase{VOIP_TEXT_STATUS, -1, false, 0}));

struct TextCase {
  int textType;
  const char* message;
  bool regResultTaken;
  bool callShown;
  bool callTimerOn;
  TextReaction reaction;
  bool loggedOut = false;
};

class TextEvent : public testing::TestWithParam<TextCase> {};

TEST_P(TextEvent, Reaction) {
  const TextCase& c = GetParam();
  EXPECT_EQ(ReactToText(c.textType, c.message, c.regResultTaken, c.callShown, c.callTimerOn,
                        c.loggedOut),
            c.reaction);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextEvent,
    testing::Values(
        TextCase{VOIP_TEXT_PEER, "HANGUPCAUSE=16", false, true, true,
                 TextReaction::HangupAndRemoteReset},
        TextCase{VOIP_TEXT_PEER, "HANGUPCAUSE=17", false, true, true, TextReaction::Nothing},
        TextCase{VOIP_TEXT_PEER, "hello", false, true, true, TextReaction::Nothing},
        TextCase{VOIP_TEXT_REMOTE_HANGUP, "Call disconnected.", false, true, false,
                 TextReaction::RemoteReset},
        // Anything starting "Unknown" is only logged, whatever its type.
        TextCase{VOIP_TEXT_REMOTE_HANGUP, "Unknown event: 5 for call 0", false, true, false,
                 TextReaction::Nothing},
        // During the sign-in wait an unknown session is the silent server: nothing hung up.
        TextCase{VOIP_TEXT_UNKNOWN_SESSION, "Event", true, true, true, TextReaction::Nothing},
        TextCase{VOIP_TEXT_UNKNOWN_SESSION, "Event", false, true, true,
                 TextReaction::DisconnectReset},
        TextCase{VOIP_TEXT_UNKNOWN_SESSION, "Event", false, false, false, TextReaction::Nothing},
        TextCase{VOIP_TEXT_LOCAL_HANGUP, "Call disconnected by client.", false, true, true,
                 TextReaction::StopCallTimer},
        TextCase{VOIP_TEXT_LOCAL_HANGUP, "Call disconnected by client.", false, true, false,
                 TextReaction::Nothing},
        TextCase{VOIP_TEXT_REG_ACCEPTED, "Registration accepted.", true, false, false,
                 TextReaction::Nothing},
        TextCase{VOIP_TEXT_ERROR, "Can't make new session", false, true, true,
                 TextReaction::Nothing},
        // Logged out, a call that rang unseen ends unseen too.
        TextCase{VOIP_TEXT_REMOTE_HANGUP, "Call disconnected.", false, false, false,
                 TextReaction::Nothing, true},
        TextCase{VOIP_TEXT_PEER, "HANGUPCAUSE=16", false, false, false, TextReaction::Nothing,
                 true},
        // A call up at the log-out is hung up there: its timer still stops.
        TextCase{VOIP_TEXT_LOCAL_HANGUP, "Call disconnected by client.", false, false, true,
                 TextReaction::StopCallTimer, true}));

struct StateCase {
  int state;
  bool loggedOut;
  bool callShown;
  bool callEndSeen;
  StateReaction reaction;
};

class StateEvent : public testing::TestWithParam<StateCase> {};

TEST_P(StateEvent, Reaction) {
  const StateCase& c = GetParam();
  EXPECT_EQ(ReactToState(c.state, c.loggedOut, c.callShown, c.callEndSeen), c.reaction);
}

constexpr int kActive = VOIP_CALL_ACTIVE | VOIP_CALL_SELECTED;
constexpr int kOut = kActive | VOIP_CALL_OUTGOING;

INSTANTIATE_TEST_SUITE_P(
    States, StateEvent,
    testing::Values(
        StateCase{kOut, false, true, false, StateReaction::OutgoingConnecting},
        StateCase{kOut | VOIP_CALL_RINGING, false, true, false, StateReaction::OutgoingRinging},
        StateCase{kOut | VOIP_CALL_COMPLETE, false, true, false, StateReaction::OutgoingAnswered},
        StateCase{kActive | VOIP_CALL_RINGING, false, false, false,
                  StateReaction::IncomingRinging},
        // Signed out (also before the first sign-in): no ring, no change.
        StateCase{kActive | VOIP_CALL_RINGING, true, false, false,
                  StateReaction::IncomingIgnored},
        StateCase{kActive | VOIP_CALL_COMPLETE, false, true, false,
                  StateReaction::IncomingAnswered},
        StateCase{kActive, false, true, false, StateReaction::IncomingIgnored},
        // A freed slot: nothing when the window shows no call or already heard of its end
        // (a rejected ringing call, a hang-up from either side) ...
        StateCase{VOIP_CALL_FREE, false, false, false, StateReaction::Nothing},
        StateCase{VOIP_CALL_SELECTED, false, true, true, StateReaction::Nothing},
        // ... but a time-out the engine decided on its own brings the window back.
        StateCase{VOIP_CALL_SELECTED, false, true, false, StateReaction::EndedByEngine}));

struct DelayedCase {
  int pending;
  bool callShown;
  DelayedResetSteps steps;  // stopCallTimer, clearStatus, clearLook, enableCallButton
};

class DelayedReset : public testing::TestWithParam<DelayedCase> {};

TEST_P(DelayedReset, Steps) {
  const DelayedCase& c = GetParam();
  DelayedResetSteps steps = StepsOfDelayedReset(c.pending, c.callShown);
  EXPECT_EQ(steps.stopCallTimer, c.steps.stopCallTimer);
  EXPECT_EQ(steps.clearStatus, c.steps.clearStatus);
  EXPECT_EQ(steps.clearLook, c.steps.clearLook);
  EXPECT_EQ(steps.enableCallButton, c.steps.enableCallButton);
}

constexpr int kBoth = kRemoteResetPending | kDisconnectResetPending;

INSTANTIATE_TEST_SUITE_P(
    Pending, DelayedReset,
    testing::Values(
        DelayedCase{kRemoteResetPending, false, {false, true, false, true}},
        DelayedCase{kDisconnectResetPending, false, {true, true, true, true}},
        DelayedCase{kBoth, false, {true, true, true, true}},
        // A call placed, answered or ringing within the second is left alone: its call timer
        // runs on and no balance refresh resets its call time.
        DelayedCase{kRemoteResetPending, true, {false, false, false, false}},
        DelayedCase{kDisconnectResetPending, true, {false, false, false, false}},
        DelayedCase{kBoth, true, {false, false, false, false}}));

struct SecretCase {
  const char* dial;
  const char* logged;
};

class Secret : public testing::TestWithParam<SecretCase> {};

TEST_P(Secret, LeftOutOfTheDialString) {
  EXPECT_EQ(WithoutSecret(GetParam().dial), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(
    DialStrings, Secret,
    testing::Values(SecretCase{"1001:4321@127.0.0.1:4570/600", "1001:@127.0.0.1:4570/600"},
                    SecretCase{"1001:4321@voice.example/18005551212",
                               "1001:@voice.example/18005551212"},
                    // A PIN holding the grammar's own characters still leaves nothing behind.
                    SecretCase{"1001:ab@cd@host/600", "1001:@host/600"},
                    SecretCase{"1001:ab:cd@host/600", "1001:@host/600"},
                    SecretCase{"1001:4321", "1001:"},
                    SecretCase{"600", "600"}));

TEST(StateEventLogLine, OutgoingCallShowsTheNumberButNeverThePin) {
  std::string line = StateEventLogLine(0, "600", "1001:98765@127.0.0.1:4570/600",
                                       "Not Available", "default", true);
  EXPECT_EQ(line, "0, 600, 1001:@127.0.0.1:4570/600, Not Available, default");
  EXPECT_EQ(line.find("98765"), std::string::npos);
}

TEST(StateEventLogLine, IncomingCallKeepsTheCallersName) {
  EXPECT_EQ(StateEventLogLine(0, "5551234", "Ann:Lee", "1001", "default", false),
            "0, 5551234, Ann:Lee, 1001, default");
}

TEST(StateEventLogLine, ACallersNameOrNumberCannotStartALine) {
  std::string line = StateEventLogLine(0, "555\r\n", "Ann\r\n12:00:00(1),thr 0x1 : forged",
                                       "1001\x01", "default", false);
  EXPECT_EQ(line, "0, 555\\r\\n, Ann\\r\\n12:00:00(1),thr 0x1 : forged, 1001\\x01, default");
}

TEST(EscapedForLog, AsLongAsTheEscapesNeed) {
  EXPECT_EQ(EscapedForLog("HANGUPCAUSE=16"), "HANGUPCAUSE=16");
  EXPECT_EQ(EscapedForLog(std::string(300, '\n')).size(), 600u);
  EXPECT_EQ(EscapedForLog(""), "");
}

}  // namespace
