#pragma once
#include <windows.h>

// Private messages that a window acts on only when its own code sent them. Any program can
// post or send the same numbers, and the system does not tell them apart from the thread's
// own send while it handles another program's message (a sign-in under a sent click), so
// the window's own send is marked instead.
class OwnMessages {
public:
  // Sends msg, with no parameters, to the window, marked as its own.
  LRESULT Send(HWND window, UINT msg);
  // In msg's handler: true for the marked send, once.
  bool Take(UINT msg);

private:
  UINT m_sending = 0;
};
