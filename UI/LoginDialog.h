#pragma once
#include <windows.h>

#include "MappedDialog.h"

// The modeless sign-in window (dialog 211). Not opened yet: until it is, the main window
// starts signed out and enabled.
class LoginDialog : public MappedDialog {
public:
  LoginDialog();
  bool ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
};
