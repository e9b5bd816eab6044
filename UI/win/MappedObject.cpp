#include "MappedObject.h"

#include "OutsideMessages.h"

void MappedObject::DetachWindow() {
  if (!m_hwnd)
    return;
  Release();
  m_hwnd = nullptr;
}

bool MappedObject::Enter(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  ++m_depth;
  result = 0;
  if (!EnterMessage(msg))
    return true;  // another thread's pointer: answered 0, seen by no handler
  return ProcessWindowMessage(hwnd, msg, wParam, lParam, result);
}

void MappedObject::Leave(HWND hwnd, UINT msg) {
  LeaveMessage();
  if (msg == WM_NCDESTROY && m_hwnd == hwnd) {
    DetachWindow();
    m_finalPending = true;
  }
  if (--m_depth == 0 && m_finalPending) {
    m_finalPending = false;
    OnFinalMessage(hwnd);  // the object may be gone after this
  }
}
