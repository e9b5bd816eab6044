#pragma once
#include <windows.h>

#include "ColorEdit.h"
#include "MappedDialog.h"
#include "SignInHost.h"

// The modeless sign-in window (dialog 211). While it is open the main window is disabled.
// It checks the account with the web service, registers account and PIN with the voice
// server, waits for the result and, on acceptance, signs the application in and destroys
// itself. With the PIN remembered and automatic sign-in stored it presses Login itself
// three seconds after it is first activated. Closing it ends the application.
// Once created, the object goes with its window: it is deleted after the window's last
// message (the host is told first), so a handler of its own never outlives it.
class LoginDialog : public MappedDialog {
public:
  explicit LoginDialog(SignInHost& host);
  ~LoginDialog() override;

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

private:
  LRESULT OnInitDialog(WindowMessage& m);
  LRESULT OnActivate(WindowMessage& m);
  LRESULT OnTimer(WindowMessage& m);
  LRESULT OnHelp(WindowMessage& m);
  LRESULT OnLogin(WindowMessage& m);
  LRESULT OnClose(WindowMessage& m);
  LRESULT OnDestroy(WindowMessage& m);
  void OnFinalMessage(HWND) override;

  // The registration result, waited for with a bound; the windows keep repainting.
  int WaitForRegistration();
  static BOOL CALLBACK RepaintNow(HWND window, LPARAM);
  void ShowFailure(const char* text, const char* caption, UINT icon, bool owned);
  void CompleteSignIn();
  void DeleteFont();

  SignInHost& m_host;
  ColorEdit m_editAccount;
  ColorEdit m_editPin;
  ColorEdit m_editServer;
  HFONT m_boldFont = nullptr;
  char m_szResID[16] = {};
  int m_nCountdown = 0;
};
