#pragma once
#include <windows.h>

#include "Window.h"

// A window whose messages go first through the object's message map, then, unclaimed, to the
// window procedure it had before: either an existing window taken over (SubclassWindow) or one
// the object creates itself (Create), of its own class or built on a system class.
// The object lets go of the window after its last message (WM_NCDESTROY) or when destroyed.
class MappedWindow : public Window, public MessageHandler {
public:
  MappedWindow() = default;
  virtual ~MappedWindow();
  MappedWindow(const MappedWindow&) = delete;
  MappedWindow& operator=(const MappedWindow&) = delete;

  // Takes over an existing window (a dialog item). False when the object already has a
  // window or the window already belongs to an object.
  bool SubclassWindow(HWND hwnd);
  // Gives the window its previous procedure back and forgets it; returns it.
  HWND UnsubclassWindow();

  // Creates the object's own window; none on failure.
  HWND Create(HWND parent, const RECT& rect, const char* text, DWORD style, DWORD exStyle = 0,
              UINT id = 0);

  // The object of a window taken over or created by a MappedWindow, or none.
  static MappedWindow* FromHandle(HWND hwnd);

protected:
  // The system class ("EDIT", "BUTTON", ...) a created window is built on; none for a plain
  // window of the layer's own class.
  virtual const char* BaseClassName() const { return nullptr; }
  // Runs after the window's last message; the object may delete itself here.
  virtual void OnFinalMessage(HWND) {}
  // The previous window procedure, for handlers that want its answer first.
  LRESULT CallPrevious(UINT msg, WPARAM wParam, LPARAM lParam);

private:
  static LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Attach(HWND hwnd, WNDPROC previous);
  void Detach();
  LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);

  WNDPROC m_previous = nullptr;
  int m_depth = 0;  // nested dispatches: the final message waits for the outermost
  bool m_finalPending = false;
};
