#pragma once
#include <windows.h>

#include <string>

#include "MessageMap.h"

// Dialog mix-in of host window class T: sets the host's title and lets the user drag the
// window by any spot of its client area that no control takes.
template <class T>
class FrameSkin {
public:
  // The look of the frame as the host describes it; the title is the only part shown.
  struct Look {
    std::string title;
    int cornerWidth;
    int cornerHeight;
    COLORREF frameColour;
    int frameWidth;
    int frameHeight;
  };

  void Init(const char* title, int cornerWidth, int cornerHeight, COLORREF frameColour,
            int frameWidth, int frameHeight) {
    m_look = {title, cornerWidth, cornerHeight, frameColour, frameWidth, frameHeight};
    SetWindowTextA(static_cast<T*>(this)->hwnd(), title);
  }
  const Look& GetLook() const { return m_look; }

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    using Map = MessageMap<FrameSkin>;
    static const Map map = {Map::OnMessage(WM_LBUTTONDOWN, &FrameSkin::OnLButtonDown)};
    return map.Process(*this, hwnd, msg, wParam, lParam, result);
  }

private:
  // The system's own move starts as if the caption had been pressed at that point.
  LRESULT OnLButtonDown(WindowMessage& m) {
    PostMessageA(m.hwnd, WM_NCLBUTTONDOWN, HTCAPTION, m.lParam);
    return 0;
  }

  Look m_look = {};
};
