#pragma once

// What the main window's Dial/Answer and Clear/Hangup buttons do in each call state
// (a call placed or answered: inCall; an incoming call ringing or answered: incoming).

enum class DialAction { Dial, Answer, Nothing };
DialAction DialButtonAction(bool inCall, bool incoming);

// The steps of Clear/Hangup. Ending a call never depends on the connection test: a call
// left up would keep the microphone sending and the phone ringing. Offline, only the
// status line differs.
struct ClearSteps {
  bool clearOnly;      // nothing going on: empty the number field and the status line
  bool reject;         // stop the ring tone and reject the ringing incoming call
  bool hangup;         // hang up the call that is up
  bool stopMedia;      // stop the voice engine's sending and playout
  const char* status;  // shown before the status line is emptied again; none: nothing
};
ClearSteps ClearButtonSteps(bool inCall, bool incoming, bool online);

extern const char kHangingUpText[];
extern const char kConnectionLostText[];
