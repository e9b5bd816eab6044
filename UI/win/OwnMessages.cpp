#include "OwnMessages.h"

LRESULT OwnMessages::Send(HWND window, UINT msg) {
  m_sending = msg;
  const LRESULT result = SendMessageA(window, msg, 0, 0);
  m_sending = 0;
  return result;
}

// Taken once: another program's send that the handler lets in (by waiting) is not marked.
bool OwnMessages::Take(UINT msg) {
  if (m_sending != msg)
    return false;
  m_sending = 0;
  return true;
}
