#pragma once
#include <windows.h>

// Keeps pointer messages (PointerMessages.h) of other programs from the handlers of the
// thread that installs it. Posted ones become WM_NULL as any loop of the thread retrieves
// them, modal loops included; sent ones are refused by the layer's dispatch.
class OutsideMessageGuard {
public:
  OutsideMessageGuard();
  ~OutsideMessageGuard();
  OutsideMessageGuard(const OutsideMessageGuard&) = delete;
  OutsideMessageGuard& operator=(const OutsideMessageGuard&) = delete;

private:
  HHOOK m_hook = nullptr;
};

// Brackets one message in the layer's dispatch. False: a pointer message that another
// thread sent, to be answered 0 without reaching any handler.
bool EnterMessage(UINT msg);
void LeaveMessage();
