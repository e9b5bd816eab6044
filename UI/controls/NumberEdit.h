#pragma once
#include <windows.h>

#include "ColorEdit.h"

// The main window's number field: every character typed plays its key tone, a DTMF
// character typed during a call also goes to the call, and Enter presses Dial/Answer.
class NumberEdit : public ColorEdit {
public:
  void SetColors(COLORREF text, COLORREF background) { SetNormalColors(text, background); }

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

private:
  LRESULT OnGetDlgCode(WindowMessage& m);
  LRESULT OnKeyDown(WindowMessage& m);
  LRESULT OnChar(WindowMessage& m);
};
