#pragma once
#include <windows.h>

#include "Window.h"

// What a mapped window and a mapped dialog share: the window they are attached to, the
// count of messages being handled (a handler may send more), and the final call after the
// window's last message, made once the outermost handler has returned.
class MappedObject : public Window, public MessageHandler {
public:
  MappedObject(const MappedObject&) = delete;
  MappedObject& operator=(const MappedObject&) = delete;

protected:
  MappedObject() = default;
  virtual ~MappedObject() = default;

  // Runs after the window's last message; the object may delete itself here.
  virtual void OnFinalMessage(HWND) {}
  // Lets go of the window (the subclass, the dialog's tie); m_hwnd is still set.
  virtual void Release() = 0;

  void AttachWindow(HWND hwnd) { m_hwnd = hwnd; }
  void DetachWindow();

  // Brackets one message: Enter runs the map (true when an entry claimed it, its answer
  // in result; a pointer message from another thread counts as claimed, answered 0); Leave lets go after WM_NCDESTROY and makes the final call when due.
  bool Enter(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void Leave(HWND hwnd, UINT msg);

private:
  int m_depth = 0;
  bool m_finalPending = false;
};
