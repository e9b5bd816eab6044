// What the driver and its agent inside a program under test share: a named block per
// program, with one question at a time (a menu state, or the speakers' volume to set) and counters of
// the input the program took.
#pragma once

#include <windows.h>

#include <cstdio>

namespace ui_driver {

enum AgentJob : UINT { kAgentMenuState = 0, kAgentSpeakersVolume = 1, kAgentDisplayEvents = 2 };

struct AgentMailbox {
  volatile LONG asked;     // the question's number, raised by the driver
  volatile LONG answered;  // the number of the last question answered, set by the agent
  UINT job;                // AgentJob
  ULONGLONG menu;          // GetMenuState's arguments
  UINT item;
  UINT flags;
  UINT state;              // its result; for the speakers' volume the number of controls set
  DWORD speakers;          // the speakers' volume to set, in the control's own units
  // Messages of every kind the program's hooked threads took from their queues: one taken
  // after an input message means that input has been handled (or a loop inside its handling
  // has started).
  volatile LONG retrievals;
  // Input messages the program's hooked threads took from their queues.
  volatile LONG keyUps;
  volatile LONG buttonDowns;
  volatile LONG buttonUps;
  // Of those key-ups, the ones the window keyTarget (or a window inside it) took, and the
  // window that took the last one that went elsewhere: typing checks where its keys went.
  ULONGLONG keyTarget;
  volatile LONG targetKeyUps;
  ULONGLONG strayKeyWindow;
  // The window that took the last button press: a click checks where it landed.
  ULONGLONG buttonDownWindow;
  // From that press until the next release is taken: the first window that took the focus
  // or the mouse capture from the pressed window (either cancels a button's click), and the
  // message that said so (WM_KILLFOCUS or WM_CAPTURECHANGED).
  volatile LONG pressOpen;
  volatile LONG pressTakenHow;
  ULONGLONG pressTakenBy;
  // BN_CLICKED notifications of the pressed window, counted from the press on, and in all.
  volatile LONG pressClicks;
  volatile LONG clicks;
  // What else the pressed window went through until the release, for a click that did not
  // come: whether the press came as a double-click; the mouse moves taken meanwhile, those
  // outside the window and the last of them (screen coordinates); and, read as the release was
  // taken, before the window handled it: where it was, whether the window held the capture and
  // whether it showed pushed (BST_PUSHED).
  volatile LONG pressAsDouble;
  volatile LONG pressMoves;
  volatile LONG pressMovesOutside;
  LONG outsideX, outsideY;
  LONG releaseX, releaseY;
  volatile LONG releaseInside;
  volatile LONG releaseCapture;
  volatile LONG releasePushed;
};

// The posted message that tells the agent a question waits.
constexpr char kAgentMessage[] = "quillora-ui-driver-agent";
constexpr char kAgentHook[] = "UiDriverAgentHook";
constexpr char kAgentCallHook[] = "UiDriverAgentCallHook";

inline void AgentMailboxName(DWORD pid, char* name, size_t size) {
  std::snprintf(name, size, "quillora-ui-driver-agent-%lu", static_cast<unsigned long>(pid));
}

}  // namespace ui_driver
