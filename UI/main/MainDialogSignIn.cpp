// The main window as the sign-in window's host: it opens and closes the sign-in window and
// goes over to the signed-in state when told.
#include "MainDialog.h"

#include "AppMessages.h"
#include "AppState.h"
#include "LoginDialog.h"
#include "resource.h"
#include "voip.h"

void MainDialog::OpenSignInWindow() {
  CloseSignInWindow();
  LoginDialog* signIn = new LoginDialog(*this);
  m_pLoginDialog = signIn;
  if (signIn->Create(m_hwnd)) {
    ShowWindow(signIn->hwnd(), SW_SHOW);
  } else if (m_pLoginDialog == signIn) {  // not already gone with a window of its own
    m_pLoginDialog = nullptr;
    delete signIn;
  }
}

void MainDialog::CloseSignInWindow() {
  LoginDialog* signIn = m_pLoginDialog;
  m_pLoginDialog = nullptr;
  if (signIn && signIn->IsWindow())
    signIn->DestroyWindow();  // the window's own WM_DESTROY runs; the object goes after
  else
    delete signIn;
}

void MainDialog::SignInWindowGone(LoginDialog* signIn) {
  if (m_pLoginDialog == signIn)
    m_pLoginDialog = nullptr;
}

void MainDialog::SignedIn() {
  EnableWindow(m_btnDial.hwnd(), TRUE);
  m_ownMessages.Send(m_hwnd, WM_LOGIN_SUCCEEDED);
  SetWindowTextA(m_lblUser.hwnd(), g_szAccount);
  g_bLoggedOut = 0;  // before the balance: it is not asked for while logged out
  // Balance and pending call record, before the window is enabled.
  SendMessageA(m_hwnd, WM_REFRESH_BALANCE, 0, 0);
  EnableWindow(m_hwnd, TRUE);
  EnableCallButton(true);
  EnableWindow(m_editNumber.hwnd(), TRUE);
  m_buddyTree.InitBuddyList();
}

void MainDialog::SignInCancelled() {
  m_ownMessages.Send(m_hwnd, WM_RESTORE_AUDIO);
  // Nothing is saved, but nothing is left running either: the engine thread ends here.
  voip_stop_processing_thread();
  DestroyWindow();
}
