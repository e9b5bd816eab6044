#pragma once
#include <windows.h>

#include "MappedDialog.h"

// The on-screen keypad beside the main window (dialog 225), created hidden by the main
// window, which shows, hides and places it. For now a window of the keypad's size without
// keys, so that showing and docking work.
class KeypadDialog : public MappedDialog {
public:
  KeypadDialog();
  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

  // 1 while docked on the main window's left side, 0 on its right; set by the main window.
  BYTE m_bDockedLeft = 0;
};
