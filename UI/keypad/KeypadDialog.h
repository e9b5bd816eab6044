#pragma once
#include <windows.h>

#include "BackgroundSkin.h"
#include "FrameSkin.h"
#include "MappedDialog.h"
#include "MessageLoop.h"
#include "SkinButton.h"

// What the keypad needs of the window it docks beside.
class KeypadHost {
public:
  // The field the keys type into.
  virtual HWND NumberField() const = 0;
  // Hides the keypad as the host's keypad button does, so the button shows it again.
  virtual void HideKeypad() = 0;

protected:
  ~KeypadHost() = default;
};

// The on-screen keypad beside the main window (dialog 225): twelve keys that type into the
// number field, play their tones and, in a call, send their DTMF digits. Created hidden by
// the main window, which shows, hides and places it and tells it its side.
class KeypadDialog : public MappedDialog,
                     public MessageFilter,
                     public IdleHandler,
                     public BackgroundSkin,
                     public FrameSkin<KeypadDialog> {
public:
  explicit KeypadDialog(KeypadHost& host);

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;
  bool PreTranslateMessage(MSG* msg) override;
  bool OnIdle() override;

  // The main window's side it stands on; its shape follows at once.
  void SetDockedLeft(bool left);
  bool DockedLeft() const { return m_bDockedLeft != 0; }

private:
  static constexpr int kKeys = 12;

  LRESULT OnInitDialog(WindowMessage& m);
  LRESULT OnKey(WindowMessage& m);
  LRESULT OnHide(WindowMessage& m);
  LRESULT OnKeyUp(WindowMessage& m);
  LRESULT OnPaint(WindowMessage& m);
  LRESULT OnDestroy(WindowMessage& m);

  void KeyDigit(char ch);
  void Paint(HDC dc);
  // The shape of the current side, unless it is in force already: applying a shape
  // repaints the window, and painting applies the shape.
  void ApplyShape();

  KeypadHost& m_host;
  SkinButton m_keys[kKeys];
  BYTE m_bPainting = 0;
  BYTE m_bDockedLeft = 0;
  UINT m_appliedShape = 0;  // bitmap id of the shape in force; 0 none
};
