#pragma once
#include <windows.h>

// One message on its way through a message map. `claimed` is set before each handler runs;
// a handler clears it to let the later entries of the map see the message as well.
struct WindowMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool claimed;

  WORD CommandId() const { return LOWORD(wParam); }
  WORD CommandCode() const { return HIWORD(wParam); }
  HWND CommandWindow() const { return reinterpret_cast<HWND>(lParam); }
  NMHDR* Notification() const { return reinterpret_cast<NMHDR*>(lParam); }
};
