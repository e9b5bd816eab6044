#pragma once
#include "AppMessages.h"

// What the call flow and the buddy tree change on the main window, which implements it.
// UI thread, but for SetClearButtonLook.
class CallView {
public:
  // Sets and redraws the status label.
  virtual void SetStatusText(const char* text) = 0;
  // Enables or disables the Dial button, redraws it, and gives the number field the focus
  // with the caret at its end.
  virtual void EnableCallButton(bool on) = 0;
  // The Clear button's look, by WM_SET_CLEAR_LOOK to the main window (posted when called
  // from another thread).
  virtual void SetClearButtonLook(ClearLook look) = 0;
  // Sets and redraws the number field.
  virtual void ShowNumber(const char* text) = 0;
  // The call-time label's one-second tick.
  virtual void StartCallTimer() = 0;
  virtual void StopCallTimer() = 0;
  // The ring tone of an incoming call (WM_START_RING, WM_STOP_RING).
  virtual void StartRing() = 0;
  virtual void StopRing() = 0;

protected:
  ~CallView() = default;
};
