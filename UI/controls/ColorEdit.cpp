/*
 * Colours an edit control according to its state. The setters fill one StateColors slot each
 * through SetColors, and the reflected colour messages pick a slot and return its brush, which
 * therefore has to outlive the painting. Subclassing or WM_CREATE fills the slots with the system
 * colours, so a host's own colours must be set after that or they are overwritten.
 */
#include "ColorEdit.h"

#include "MessageMap.h"

ColorEdit::~ColorEdit() {
  // Only brushes made by CreateSolidBrush are deleted; those from GetSysColorBrush belong to the
  // system.
  for (StateColors& colors : m_colors)
    if (colors.owned)
      DeleteObject(colors.owned);
}

void ColorEdit::SetDefaultColors() {
  SetNormalColors(kDefault, kDefault);
  SetDisabledColors(kDefault, kDefault);
  SetReadOnlyColors(kDefault, kDefault);
}

void ColorEdit::SetNormalColors(COLORREF text, COLORREF background) {
  SetColors(kNormal, text, background, COLOR_WINDOWTEXT, COLOR_WINDOW);
}

void ColorEdit::SetDisabledColors(COLORREF text, COLORREF background) {
  SetColors(kDisabled, text, background, COLOR_GRAYTEXT, COLOR_BTNFACE);
}

void ColorEdit::SetReadOnlyColors(COLORREF text, COLORREF background) {
  SetColors(kReadOnly, text, background, COLOR_BTNTEXT, COLOR_BTNFACE);
}

void ColorEdit::SetColors(State state, COLORREF text, COLORREF background, int textDefault,
                          int backgroundDefault) {
  StateColors& colors = m_colors[state];
  colors.text = text == kDefault ? GetSysColor(textDefault) : text;
  if (colors.owned)
    DeleteObject(colors.owned);
  // Cleared so that a return to the default colour leaves no deleted handle for the destructor or
  // the next call.
  colors.owned = nullptr;
  if (background == kDefault) {
    colors.background = GetSysColor(backgroundDefault);
    colors.brush = GetSysColorBrush(backgroundDefault);
  } else {
    colors.background = background;
    colors.owned = CreateSolidBrush(background);
    colors.brush = colors.owned;
  }
  // Before a window is attached there is nothing to repaint; the stored colours apply once it
  // paints.
  if (m_hwnd)
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

bool ColorEdit::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                     LRESULT& result) {
  using Map = MessageMap<ColorEdit>;
  static const Map map = {
      Map::OnMessage(WM_CREATE, &ColorEdit::OnCreate),
      Map::OnMessage(OCM_CTLCOLOREDIT, &ColorEdit::OnCtlColorEdit),
      Map::OnMessage(OCM_CTLCOLORSTATIC, &ColorEdit::OnCtlColorStatic),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

LRESULT ColorEdit::OnCreate(WindowMessage& m) {
  // The edit's own creation runs first, and its result is handed on because -1 would make the
  // creation fail.
  const LRESULT result = CallPrevious(m.msg, m.wParam, m.lParam);
  SetDefaultColors();
  return result;
}

// The text colours go into the device context, while the returned brush fills the rest of the
// control.
LRESULT ColorEdit::Colorize(HDC dc, const StateColors& colors) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colors.text);
  SetBkColor(dc, colors.background);
  return reinterpret_cast<LRESULT>(colors.brush);
}

LRESULT ColorEdit::OnCtlColorEdit(WindowMessage& m) {
  return Colorize(reinterpret_cast<HDC>(m.wParam), m_colors[kNormal]);
}

// An edit asks with WM_CTLCOLORSTATIC when it is read-only or disabled.
LRESULT ColorEdit::OnCtlColorStatic(WindowMessage& m) {
  // Enabled is tested first, so an edit that is both disabled and read-only takes the disabled
  // colours.
  return Colorize(reinterpret_cast<HDC>(m.wParam),
                  m_colors[IsWindowEnabled(m_hwnd) ? kReadOnly : kDisabled]);
}
