// The driver's side of its agent: hooks it into one thread of a program under test for the
// life of the object. Private to the driver.
#pragma once

#include "agent/agent_mailbox.h"
#include "ui_driver.h"

namespace ui_driver {

class AgentSession {
 public:
  explicit AgentSession(HWND window);  // the thread that owns window
  ~AgentSession();
  AgentSession(const AgentSession&) = delete;
  AgentSession& operator=(const AgentSession&) = delete;

  // The mailbox while the agent is hooked, else null.
  AgentMailbox* Box() const { return hook_ ? box_ : nullptr; }
  // Waits until counter has grown by n since it read from.
  bool WaitCount(volatile LONG AgentMailbox::*counter, LONG from, LONG n) const;
  int MenuState(HMENU menu, UINT item, UINT byFlag);
  // The number of mixer controls set, or -1.
  int SetSpeakersVolume(DWORD value);
  // Has the thread turn its display's pending events into input; false when it did not.
  bool TakeDisplayEvents();

 private:
  // Posts the question in the mailbox and waits for its answer; its state, or -1.
  int Ask();
  HWND window_;
  HANDLE map_ = nullptr;
  AgentMailbox* box_ = nullptr;
  HHOOK hook_ = nullptr;
  HHOOK callHook_ = nullptr;  // watches a pressed window until its release
};

}  // namespace ui_driver
