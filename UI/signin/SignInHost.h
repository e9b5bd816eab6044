#pragma once
#include <windows.h>

class LoginDialog;

// What the sign-in window asks of the window that opens it (the main window).
class SignInHost {
public:
  // The window the sign-in centres on and keeps disabled while it is open.
  virtual HWND SignInOwner() const = 0;
  // The voice server accepted the account: the host goes over to the signed-in state
  // (Dial button, account label, balance, enabled window and number field, buddy tree).
  virtual void SignedIn() = 0;
  // The user closed the sign-in window before signing in: the host puts back the levels
  // and devices of the start and goes; the sign-in has posted the quit message.
  virtual void SignInCancelled() = 0;
  // The sign-in window's last message has been handled; its object is deleted next.
  virtual void SignInWindowGone(LoginDialog* signIn) = 0;

protected:
  ~SignInHost() = default;
};
