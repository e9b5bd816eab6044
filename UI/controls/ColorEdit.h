#pragma once
#include <windows.h>

#include "MappedWindow.h"
#include "WindowMessage.h"

// An edit control with its own text and background colours when it is writable, read-only
// and disabled. -1 for a colour means the system's colour for that state. The host reflects
// the colour messages back to it.
class ColorEdit : public MappedWindow {
public:
  static constexpr COLORREF kDefault = 0xFFFFFFFF;

  ColorEdit() = default;
  ~ColorEdit() override;

  void SetNormalColors(COLORREF text, COLORREF background);
  void SetDisabledColors(COLORREF text, COLORREF background);
  void SetReadOnlyColors(COLORREF text, COLORREF background);

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

protected:
  const char* BaseClassName() const override { return "EDIT"; }
  void OnSubclassed() override { SetDefaultColors(); }

private:
  struct StateColors {
    COLORREF text = 0;
    COLORREF background = 0;
    HBRUSH owned = nullptr;  // only while the background is an explicit colour
    HBRUSH brush = nullptr;  // the owned brush or the system's
  };
  enum State { kNormal, kDisabled, kReadOnly, kStates };

  void SetDefaultColors();
  void SetColors(State state, COLORREF text, COLORREF background, int textDefault,
                 int backgroundDefault);
  LRESULT Colorize(HDC dc, const StateColors& colors);

  LRESULT OnCreate(WindowMessage& m);
  LRESULT OnCtlColorEdit(WindowMessage& m);
  LRESULT OnCtlColorStatic(WindowMessage& m);

  StateColors m_colors[kStates];
};
