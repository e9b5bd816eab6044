#pragma once
#include <windows.h>
#include <ole2.h>

#include "MappedWindow.h"
#include "WindowMessage.h"

class OleSite;

// A child window that hosts one ActiveX control, active in place and filling the window.
// The control is made by CreateControl (COM initialised on the thread) and ends with the
// window or by DestroyControl. Derived windows chain this class's map after their own.
class AxHostWindow : public MappedWindow {
public:
  AxHostWindow() = default;
  ~AxHostWindow() override;

  // Creates the control of this class and activates it in the window; S_OK or the failure,
  // after which the window hosts nothing.
  HRESULT CreateControl(REFCLSID clsid);
  // The control's interface (with a reference for the caller), or the failure.
  HRESULT QueryControl(REFIID iid, void** out) const;
  // Deactivates and closes the control and lets it go.
  void DestroyControl();

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

private:
  LRESULT OnSize(WindowMessage& m);
  LRESULT OnDestroy(WindowMessage& m);

  IOleObject* m_control = nullptr;
  OleSite* m_site = nullptr;
};
