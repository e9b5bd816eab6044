#include "NumberEdit.h"

#include "AppState.h"
#include "KeyPress.h"
#include "KeyTones.h"
#include "MessageMap.h"

namespace {
constexpr int kDialButtonId = 1016;
}  // namespace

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
  SendMessageA(::GetDlgItem(g_hMainWnd, kDialButtonId), BM_CLICK, 0, 0);
  if (LOWORD(at) == limit) {
    SetFocus(GetNextDlgTabItem(GetParent(m_hwnd), m_hwnd, FALSE));
    m.claimed = true;
  }
  return 0;
}

LRESULT NumberEdit::OnChar(WindowMessage& m) {
  const unsigned c = static_cast<unsigned>(m.wParam);
  const TypedKeyPlan plan = PlanTypedKey(c, g_bInCall);
  if (plan.swallowed)
    return 0;
  PlayKeyTone(c);
  if (plan.dtmf)
    SendDtmfDigit(static_cast<char>(c));
  m.claimed = false;
  return 0;
}
