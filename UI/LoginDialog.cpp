/*
 * Ties the sign-in window to its dialog template, IDD_LOGIN.
 */
#include "LoginDialog.h"

#include "MainDialog.h"
#include "resource.h"

LoginDialog::LoginDialog() : MappedDialog(IDD_LOGIN) {}

void MainDialog::OpenSignInWindow() {}
