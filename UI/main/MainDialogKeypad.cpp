// The keypad window beside the main window: shown and hidden by the keypad button, and
// moved along whenever the main window moves.
#include "MainDialog.h"

#include "AppState.h"
#include "KeypadDialog.h"
#include "KeypadDock.h"
#include "resource.h"

namespace {
// Makes SetWindowPos ignore the zero size and null z-order window that PlaceKeypad passes, and
// keeps the keypad from becoming active when it follows the main window.
constexpr UINT kMoveOnly = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;

DockRect RectOf(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return {r.left, r.top, r.right, r.bottom};
}

int WidthOf(HWND window) {
  return RectOf(window).Width();
}
}  // namespace

// Takes screen coordinates and uses m_pKeypad unchecked: callers first test that the keypad and
// its window exist.
void MainDialog::PlaceKeypad(int x, int y) {
  SetWindowPos(m_pKeypad->hwnd(), nullptr, x, y, 0, 0, kMoveOnly);
}

LRESULT MainDialog::OnShowKeypad(WindowMessage&) {
  if (!m_pKeypad || !m_pKeypad->IsWindow())
    return 0;
  HWND keypad = m_pKeypad->hwnd();
  if (m_bKeypadShown) {
    HideKeypad();
    return 0;
  }
  m_btnKeypad.LoadImages(IDB_KEYPAD_HIDE_NORMAL, IDB_KEYPAD_HIDE_PRESSED);
  KeypadPlace place =
      PlaceKeypadOnShow(RectOf(m_hwnd), WidthOf(keypad), GetSystemMetrics(SM_CXSCREEN));
  m_pKeypad->SetDockedLeft(place.dockedLeft);
  // Moved while still hidden, so it does not flash up at its former place.
  PlaceKeypad(place.x, place.y);
  ShowWindow(keypad, SW_SHOW);
  m_bKeypadShown = true;
  return 0;
}

// Also reached through KeypadHost, so the button's images and m_bKeypadShown are reset here and
// not in the button's handler.
void MainDialog::HideKeypad() {
  m_btnKeypad.LoadImages(IDB_KEYPAD_SHOW_NORMAL, IDB_KEYPAD_SHOW_PRESSED);
  if (m_pKeypad && m_pKeypad->IsWindow())
    ShowWindow(m_pKeypad->hwnd(), SW_HIDE);
  SetFocus(g_hNumberEdit);
  m_bKeypadShown = false;
}

HWND MainDialog::NumberField() const {
  return g_hNumberEdit;
}

LRESULT MainDialog::OnWindowPosChanged(WindowMessage& m) {
  if (!m_pKeypad || !m_pKeypad->IsWindow() || !IsWindowVisible(m_hwnd) ||
      !IsWindowVisible(m_pKeypad->hwnd()))
    return 0;
  HWND keypad = m_pKeypad->hwnd();
  const WINDOWPOS* pos = reinterpret_cast<const WINDOWPOS*>(m.lParam);
  KeypadPlace place = PlaceKeypadOnMove(RectOf(m_hwnd), pos->x, pos->y, pos->cx, pos->cy,
                                        WidthOf(keypad), GetSystemMetrics(SM_CXSCREEN));
  // The old side must be read before SetDockedLeft overwrites it. On a change of side the keypad
  // is hidden during the move, so it is not seen jumping across the main window.
  bool sideChanged = place.dockedLeft != m_pKeypad->DockedLeft();
  if (sideChanged)
    ShowWindow(keypad, SW_HIDE);
  m_pKeypad->SetDockedLeft(place.dockedLeft);
  PlaceKeypad(place.x, place.y);
  if (sideChanged)
    ShowWindow(keypad, SW_SHOW);
  return 0;
}

LRESULT MainDialog::OnSize(WindowMessage& m) {
  // Unclaimed, so the message also gets its further handling.
  m.claimed = false;
  if (!m_bKeypadShown || !m_pKeypad || !m_pKeypad->IsWindow())
    return 0;
  DockRect main = RectOf(m_hwnd);
  // Overlaps the right edge by 4 pixels, a third of the way down: with right 500, top 90 and
  // height 300 the keypad goes to 496, 190.
  PlaceKeypad(main.right - 4, main.top + main.Height() / 3);
  ShowWindow(m_pKeypad->hwnd(), SW_SHOW);
  return 0;
}
