#pragma once
#include <windows.h>

// windowsx.h's macro of this name would swallow the method of the window classes.
#undef SubclassWindow

// A window handle and the little every window class asks of it.
class Window {
public:
  Window() = default;
  explicit Window(HWND hwnd) : m_hwnd(hwnd) {}

  HWND hwnd() const { return m_hwnd; }
  bool IsWindow() const { return m_hwnd && ::IsWindow(m_hwnd); }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hwnd, id); }

protected:
  HWND m_hwnd = nullptr;
};

// Anything whose messages go through a message map.
class MessageHandler {
public:
  // True when an entry claimed the message; its answer is then in result.
  virtual bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                    LRESULT& result) = 0;

protected:
  ~MessageHandler() = default;
};
