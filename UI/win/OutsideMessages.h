#pragma once
#include <windows.h>

// Keeps pointer messages (PointerMessages.h) of other programs from the handlers of the
// thread that installs it. Posted ones become WM_NULL as any loop of the thread retrieves
// them, modal loops included; sent ones are refused by the layer's dispatch, which learns
// from it when the thread takes messages or begins a modal loop (OutsideMessageRule.h).
class OutsideMessageGuard {
public:
  OutsideMessageGuard();
  ~OutsideMessageGuard();
  OutsideMessageGuard(const OutsideMessageGuard&) = delete;
  OutsideMessageGuard& operator=(const OutsideMessageGuard&) = delete;

private:
  HHOOK m_getHook = nullptr;
  HHOOK m_sentHook = nullptr;
};

// Brackets one message in the layer's dispatch. False: a pointer message that another
// thread sent, to be answered 0 without reaching any handler.
bool EnterMessage(UINT msg);
void LeaveMessage();
