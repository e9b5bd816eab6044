#pragma once
#include "AppMessages.h"

// What the call flow and the buddy tree change on the main window, which implements it.
// UI thread, but where a method says otherwise.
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
  // WM_REFRESH_BALANCE, posted: the balance request waits on the network, so it runs after
  // the work that asks for it.
  virtual void RefreshBalanceLater() = 0;
  // Calls task once on the UI thread, ms from now; asking again before then starts the
  // wait afresh with the new task.
  virtual void RunLater(unsigned ms, void (*task)()) = 0;

  // Any thread.
  // True on the thread the window belongs to.
  virtual bool OnViewThread() const = 0;
  // Has the UI thread handle the waiting call events (WM_CALL_EVENTS, posted).
  virtual void WakeForCallEvents() = 0;
  // Redraws the Dial button's ring face (g_nRingFrame) on the UI thread (posted).
  virtual void RedrawRingFace() = 0;

protected:
  ~CallView() = default;
};

// Shows nothing: the call handling's view until a window is attached.
class NoCallView : public CallView {
public:
  void SetStatusText(const char*) override {}
  void EnableCallButton(bool) override {}
  void SetClearButtonLook(ClearLook) override {}
  void ShowNumber(const char*) override {}
  void StartCallTimer() override {}
  void StopCallTimer() override {}
  void StartRing() override {}
  void StopRing() override {}
  void RefreshBalanceLater() override {}
  void RunLater(unsigned, void (*)()) override {}
  bool OnViewThread() const override { return false; }
  void WakeForCallEvents() override {}
  void RedrawRingFace() override {}
};
