// The menu button's menu and the account commands of the main window: signing in again,
// logging out, the menu's state after each, and the About entry of the system menu.
#include "MainDialog.h"

#include "AppState.h"
#include "ContactDialog.h"
#include "ContactStore.h"
#include "EngineBinding.h"
#include "GroupDialog.h"
#include "GroupStore.h"
#include "Logger.h"
#include "RecentCallList.h"
#include "WipeSecret.h"
#include "resource.h"

namespace {
// The menu button's items whose state follows the account: greyed or enabled after a
// sign-in and after a log-out. The other items keep the state they have.
struct AccountMenuItem {
  unsigned id;
  bool signedIn;   // enabled once signed in
  bool loggedOut;  // enabled once logged out
};

constexpr AccountMenuItem kAccountMenu[] = {
    {ID_LOGIN, false, true},        {ID_LOGOUT, true, false},       {ID_OPTIONS, true, false},
    {ID_CALL_LOG, true, false},     {ID_RECENT_CALLS, true, false}, {ID_ADD_CONTACT, true, false},
    {ID_ADD_GROUP, true, false},
};

constexpr char kNotLoggedIn[] = "Not Logged In";
constexpr char kLogOutQuestion[] = "Are you sure you want to log out from the application?";

void SetTextNow(HWND window, const char* text) {
  SetWindowTextA(window, text);
  RedrawNow(window);
}
}  // namespace

LRESULT MainDialog::OnMenuCommand(WindowMessage& m) {
  // Any program can post the command: a greyed item does nothing.
  if (!m_btnMenu.ItemEnabled(m.CommandId()))
    return 1;
  switch (m.CommandId()) {
  case ID_LOGIN:
    OpenSignInWindow();
    break;
  case ID_LOGOUT:
    LogOut();
    break;
  case ID_OPTIONS:
    OpenOptions();
    break;
  case ID_ADD_CONTACT: {
    ContactDialog dialog(m_buddyTree, "");
    dialog.DoModal(GetActiveWindow());
    break;
  }
  case ID_ADD_GROUP: {
    GroupDialog dialog(m_buddyTree);
    dialog.DoModal(GetActiveWindow());
    break;
  }
  case ID_CALL_LOG:
    OpenCallLog();
    break;
  case ID_RECENT_CALLS:
    OpenRecentCalls();
    break;
  case ID_AUDIO_WIZARD:
    OpenTuningWizard();
    break;
  case ID_ABOUT:
    OpenAbout();
    break;
  }
  return 1;
}

// The registration stays, so calls still come in; they are ignored until the next sign-in.
void MainDialog::LogOut() {
  if (MessageBoxA(m_hwnd, kLogOutQuestion, "Logout", MB_YESNO | MB_ICONQUESTION) == IDNO)
    return;
  g_bLoggedOut = 1;
  // A remembered PIN stays for the next sign-in; any other is not kept once signed out.
  if (!g_bRememberPin)
    WipeSecret(g_szPin, sizeof g_szPin);
  m_buddyTree.DeleteAll();
  g_RecentCalls.Reset();
  g_Contacts.Clear();
  g_Groups.Clear();
  SetTextNow(g_hNumberEdit, "");
  SetTextNow(g_hUserLabel, kNotLoggedIn);
  g_bInCall = false;
  SetClearButtonLook(ClearLook::Clear);
  SetTextNow(g_hNumberEdit, "");
  SetTextNow(g_hStatusLabel, "");
  ResetAfterLogout();
  // The call-event handling ignores the hang-up's events once logged out: the voice
  // engine's channel is stopped here.
  HangUpAndStopVoice();
  // As if Clear were pressed: a call still ringing in is rejected and its ring stops.
  WindowMessage clear = {m_hwnd, WM_COMMAND, IDC_CLEAR, 0, true};
  HangupOrClear(clear);
  EnableCallButton(false);
  EnableWindow(g_hNumberEdit, FALSE);
  ClearLogFile(GetLogger());
}

void MainDialog::SetAccountMenu(bool signedIn) {
  for (const AccountMenuItem& item : kAccountMenu)
    m_btnMenu.EnableItem(item.id, MF_BYCOMMAND |
                                      ((signedIn ? item.signedIn : item.loggedOut) ? MF_ENABLED
                                                                                   : MF_GRAYED));
}

void MainDialog::ResetAfterLogout() {
  g_bAutoSignin = 0;
  g_bRememberPin = 0;
  SetAccountMenu(false);
  ShowBalance("");
}

// Another program's would enable the commands of a signed-in user, which rely on the menu.
LRESULT MainDialog::OnLoginSucceeded(WindowMessage&) {
  if (!m_ownMessages.Take(WM_LOGIN_SUCCEEDED))
    return 0;
  SetAccountMenu(true);
  SetTextNow(g_hUserLabel, g_szAccount);
  ::SetFocus(g_hNumberEdit);
  return 1;
}

// The About entry is compared whole: the low bits of other system commands carry their own
// information.
LRESULT MainDialog::OnSysCommand(WindowMessage& m) {
  if (m.wParam != ID_ABOUT) {
    m.claimed = false;
    return 0;
  }
  OpenAbout();
  return 0;
}

