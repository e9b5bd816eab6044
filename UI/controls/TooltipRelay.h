#pragma once
#include <windows.h>
#include <commctrl.h>

#include "MessageMap.h"
#include "Window.h"

// Dialog mix-in: a tooltip for every control of the host, the tip of a control being the
// string resource named by its id; the host's own mouse messages are relayed to it.
class TooltipRelay {
public:
  // flags always get TTF_SUBCLASS, so the controls' mouse messages reach the tooltip too.
  TooltipRelay(DWORD style, DWORD flags) : m_style(style), m_flags(flags | TTF_SUBCLASS) {}
  TooltipRelay(const TooltipRelay&) = delete;
  TooltipRelay& operator=(const TooltipRelay&) = delete;

  // Creates the tooltip and adds a tool for each descendant of host that has an id.
  void Init(HWND host);
  const Window& Tooltip() const { return m_tooltip; }

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
  static BOOL CALLBACK AddTool(HWND child, LPARAM self);
  LRESULT OnInitDialog(WindowMessage& m);
  LRESULT OnMouse(WindowMessage& m);

  DWORD m_style;
  DWORD m_flags;
  Window m_tooltip;  // the tooltip is a window of the host's and goes with it
};
