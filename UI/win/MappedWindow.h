#pragma once
#include <windows.h>

#include "MappedObject.h"

// A window whose messages go first through the object's message map, then, unclaimed, to
// the procedures below it: either an existing window taken over (SubclassWindow) or one
// the object creates itself (Create), of its own class or built on a system class. The
// object is one link of the window's chain of subclasses (SetWindowSubclass), so another
// link, such as a tooltip's, may come and go before or after it. The object lets go of the
// window after its last message (WM_NCDESTROY) or when destroyed.
class MappedWindow : public MappedObject {
public:
  MappedWindow() = default;
  ~MappedWindow() override;

  // Takes over an existing window (a dialog item), then runs OnSubclassed. False when the
  // object already has a window or the window already belongs to an object.
  bool SubclassWindow(HWND hwnd);
  // Takes the object out of the window's chain and forgets the window; returns it.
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
  // Runs once an existing window has been taken over: the control sets itself up.
  virtual void OnSubclassed() {}
  // The procedures below the object, for handlers that want their answer first.
  LRESULT CallPrevious(UINT msg, WPARAM wParam, LPARAM lParam);

private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);
  static LRESULT CALLBACK ClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  bool Install(HWND hwnd);
  void Release() override;
};
