#include "KeypadDialog.h"

#include "resource.h"

KeypadDialog::KeypadDialog() : MappedDialog(IDD_KEYPAD) {}

bool KeypadDialog::ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT& result) {
  // No focus is set: the keypad never takes it from the number field.
  if (msg == WM_INITDIALOG) {
    result = FALSE;
    return true;
  }
  return false;
}
