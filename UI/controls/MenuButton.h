#pragma once
#include <windows.h>

#include "MappedWindow.h"
#include "WindowMessage.h"

// An owner-drawn button that drops the first popup of its menu when its right-hand end is
// clicked or when Up or Down is pressed while it has the focus. The chosen command reaches
// the button's parent as an ordinary WM_COMMAND. The host reflects WM_DRAWITEM to it.
class MenuButton : public MappedWindow {
public:
  MenuButton() = default;
  ~MenuButton() override;

  // Destroys a window attached before, then takes over this one.
  void Attach(HWND hwnd);
  // Loads the menu resource; false when it does not load (dropping then shows nothing).
  bool SetMenu(UINT menuId);
  // Bitmap resources of the face with the menu closed and open; a face that does not load
  // is not drawn.
  void SetFaces(UINT closed, UINT open);
  // EnableMenuItem on the loaded menu: the previous state, or -1.
  UINT EnableItem(UINT command, UINT flags);
  // The item is in the loaded menu and neither greyed nor disabled.
  bool ItemEnabled(UINT command) const;
  // Shows the popup at a point in client coordinates; TrackPopupMenu's result.
  BOOL DropMenu(POINT point);
  bool IsMenuOpen() const { return m_menuOpen; }

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

protected:
  const char* BaseClassName() const override { return "BUTTON"; }

private:
  void Init();
  void RedrawNow();
  void FreeMenu();
  POINT DropPoint() const;

  LRESULT OnCreate(WindowMessage& m);
  LRESULT OnDrawItem(WindowMessage& m);
  LRESULT OnButtonDown(WindowMessage& m);
  LRESULT OnGetDlgCode(WindowMessage& m);
  LRESULT OnSetStyle(WindowMessage& m);

  bool m_menuOpen = false;
  UINT m_menuId = 0;
  UINT m_faceClosed = 0;
  UINT m_faceOpen = 0;
  bool m_default = false;
  HMENU m_menu = nullptr;
};
