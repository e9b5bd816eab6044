#pragma once
#include <windows.h>

#include <functional>

#include "ColorEdit.h"

// The main window's number field. Enter stays in the field and goes to the owner (who
// presses Dial/Answer); every other character typed goes to the owner (key tone, DTMF)
// before it is inserted.
class NumberEdit : public ColorEdit {
public:
  void SetColors(COLORREF text, COLORREF background) { SetNormalColors(text, background); }
  void SetOnKey(std::function<void(unsigned c)> onKey) { m_onKey = std::move(onKey); }
  void SetOnEnter(std::function<void()> onEnter) { m_onEnter = std::move(onEnter); }

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

private:
  LRESULT OnGetDlgCode(WindowMessage& m);
  LRESULT OnKeyDown(WindowMessage& m);
  LRESULT OnChar(WindowMessage& m);

  std::function<void(unsigned c)> m_onKey;
  std::function<void()> m_onEnter;
};
