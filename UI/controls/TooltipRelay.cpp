/*
 * Creates one tooltip window for a dialog and registers the dialog's controls with it.
 * WM_INITDIALOG triggers Init, which lets AddTool visit each descendant window; from then on
 * OnMouse passes the host's mouse messages to the tooltip. Both handlers leave their message
 * unclaimed, so the host still gets it.
 */
#include "TooltipRelay.h"

#include "AppModule.h"

namespace {
constexpr UINT kLastMouseMessage = 0x20D;
}

void TooltipRelay::Init(HWND host) {
  m_tooltip = Window(CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, m_style, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, host, nullptr,
                                     g_AppModule.Instance(), nullptr));
  if (!m_tooltip.hwnd())
    return;
  // Reaches nested children too, but only those that exist now; a control created later gets no
  // tip. The callback is static, so the relay travels in the LPARAM.
  EnumChildWindows(host, &TooltipRelay::AddTool, reinterpret_cast<LPARAM>(this));
  // Setting a maximum width lets a tip that contains line breaks show on several lines.
  SendMessageA(m_tooltip.hwnd(), TTM_SETMAXTIPWIDTH, 0, 0);
  SendMessageA(m_tooltip.hwnd(), TTM_ACTIVATE, TRUE, 0);
}

BOOL CALLBACK TooltipRelay::AddTool(HWND child, LPARAM self) {
  const TooltipRelay* relay = reinterpret_cast<const TooltipRelay*>(self);
  const LONG_PTR id = GetWindowLongPtrA(child, GWLP_ID);
  // -1 is the id of controls that need none (IDC_STATIC), so it names no string. TRUE keeps the
  // enumeration going.
  if (id == -1)
    return TRUE;
  TTTOOLINFOA tool = {};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;  // understood by every version of the control
  // TTF_IDISHWND makes uId a window handle, so the tool is the whole control and needs no
  // rectangle.
  tool.uFlags = relay->m_flags | TTF_IDISHWND;
  tool.hwnd = GetParent(child);
  tool.uId = reinterpret_cast<UINT_PTR>(child);
  // The control loads the string itself; with no such string there is no tip.
  tool.hinst = g_AppModule.ResourceInstance();
  tool.lpszText = MAKEINTRESOURCEA(id);
  SendMessageA(relay->m_tooltip.hwnd(), TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  return TRUE;
}

bool TooltipRelay::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                        LRESULT& result) {
  using Map = MessageMap<TooltipRelay>;
  static const Map map = {
      Map::OnMessage(WM_INITDIALOG, &TooltipRelay::OnInitDialog),
      Map::OnMessages(WM_MOUSEFIRST, kLastMouseMessage, &TooltipRelay::OnMouse),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

LRESULT TooltipRelay::OnInitDialog(WindowMessage& m) {
  Init(m.hwnd);
  m.claimed = false;  // the host initialises itself after
  return 0;
}

LRESULT TooltipRelay::OnMouse(WindowMessage& m) {
  if (m_tooltip.hwnd()) {
    DWORD pos = GetMessagePos();
    // The point is in screen coordinates and signed: on a monitor left of the primary one a low
    // word of 0xFFF6 means x = -10.
    MSG relayed = {m.hwnd, m.msg, m.wParam, m.lParam, static_cast<DWORD>(GetMessageTime()),
                   {static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))}};
    SendMessageA(m_tooltip.hwnd(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
  }
  m.claimed = false;
  return 0;
}
