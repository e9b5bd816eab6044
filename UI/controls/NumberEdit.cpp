#include "NumberEdit.h"

#include "MessageMap.h"

bool NumberEdit::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                      LRESULT& result) {
  using Map = MessageMap<NumberEdit>;
  static const Map map = {
      Map::OnMessage(WM_GETDLGCODE, &NumberEdit::OnGetDlgCode),
      Map::OnMessage(WM_KEYDOWN, &NumberEdit::OnKeyDown),
      Map::OnMessage(WM_CHAR, &NumberEdit::OnChar),
      Map::Chain<ColorEdit>(),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

// Enter, Tab and Escape stay in the field instead of working the dialog.
LRESULT NumberEdit::OnGetDlgCode(WindowMessage& m) {
  return CallPrevious(m.msg, m.wParam, m.lParam) | DLGC_WANTALLKEYS;
}

LRESULT NumberEdit::OnKeyDown(WindowMessage& m) {
  m.claimed = false;
  if (m.wParam != VK_RETURN)
    return 0;
  // Where the caret stands is read first: the click takes the focus, and the caret with it.
  POINT caret = {};
  GetCaretPos(&caret);
  const LRESULT at = SendMessageA(m_hwnd, EM_CHARFROMPOS, 0, MAKELPARAM(caret.x, caret.y));
  const LRESULT limit = SendMessageA(m_hwnd, EM_GETLIMITTEXT, 0, 0);
  if (m_onEnter)
    m_onEnter();
  if (LOWORD(at) == limit) {
    SetFocus(GetNextDlgTabItem(GetParent(m_hwnd), m_hwnd, FALSE));
    m.claimed = true;
  }
  return 0;
}

LRESULT NumberEdit::OnChar(WindowMessage& m) {
  const unsigned c = static_cast<unsigned>(m.wParam);
  if (c == '\r')
    return 0;  // Enter was the key-down's
  if (m_onKey)
    m_onKey(c);
  m.claimed = false;
  return 0;
}
