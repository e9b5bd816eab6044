/*
 * Runs the sign-in from window messages. Initialisation fills the fields from the stored settings,
 * activation adds a remembered PIN and starts the countdown timer, and the timer and the user's
 * click both end in the same login handler. That handler goes in fixed order: check the typed
 * text, copy it to the global account and PIN, ask the web service, then block until the voice
 * registration is decided. An accepted registration goes on to the host and to the saving of the
 * settings; before that point a failed step returns early and leaves the window open for another
 * try.
 */
#include "LoginDialog.h"

#include <cstring>
#include <string>

#include "AppMessages.h"
#include "AppSettings.h"
#include "AppState.h"
#include "ContextHelp.h"
#include "HttpTransport.h"
#include "InternetCheck.h"
#include "MessageMap.h"
#include "PhoneIni.h"
#include "RecentNumbers.h"
#include "RecentCallList.h"
#include "ServiceDefaults.h"
#include "SignInRules.h"
#include "WebService.h"
#include "resource.h"
#include "voip.h"

namespace {

// Timer ids count per window, so a timer with the same id on another window is not touched by the
// SetTimer and KillTimer calls here.
constexpr UINT_PTR IDT_AUTO_SIGNIN = IDT_CALL_TIMER;
constexpr UINT kCountdownTickMs = 1000;
// One past the three-second countdown. A tick that still arrives after Login was pressed counts on
// to 5, for which CountdownAt stops the timer and gives no caption.
constexpr int kCountdownStopped = 4;
constexpr int kFieldChars = 14;
constexpr int kPollMs = 5;
// The engine reports a silent server only when its retransmissions run out; a
// registration that never starts reports nothing at all.
constexpr DWORD kRegistrationWaitMs = 20000;

const char kCaption[] = "Login";
const char kErrorCaption[] = "Error";
const char kPinFontFace[] = "Wingdings/0";
const char kNotSent[] = "Login request could not be sent";
const char kInvalidAccount[] = "Invalid account number";
const char kRejected[] = "Invalid Login or Password, Please verify.";
const char kNoAnswer[] =
    "Error while connecting to the server. Please check your internet connection \n or the "
    "availability of the default port.";

// Pairs of control id and help id, ended by a pair of zeros.
const DWORD kHelpTable[] = {
    IDC_ACCOUNT,      HelpContextId(IDD_LOGIN, IDC_ACCOUNT),
    IDC_PIN,          HelpContextId(IDD_LOGIN, IDC_PIN),
    IDC_REMEMBER_PIN, HelpContextId(IDD_LOGIN, IDC_REMEMBER_PIN),
    IDC_AUTO_SIGNIN,  HelpContextId(IDD_LOGIN, IDC_AUTO_SIGNIN),
    0,                0};

std::string FieldText(HWND field) {
  char text[kFieldChars + 1] = {};
  GetWindowTextA(field, text, sizeof text);
  return text;
}

// Cuts the text to size - 1 characters and always ends it with a null, so the 16-byte m_szResID
// takes at most 15. The size must be that of the array itself, not of a pointer to it.
void CopyText(char* out, size_t size, const std::string& text) {
  lstrcpynA(out, text.c_str(), static_cast<int>(size));
}

}  // namespace

LoginDialog::LoginDialog(SignInHost& host) : MappedDialog(IDD_LOGIN), m_host(host) {}

LoginDialog::~LoginDialog() {
  DeleteFont();
}

bool LoginDialog::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) {
  using Map = MessageMap<LoginDialog>;
  static const Map map = {
      Map::OnMessage(WM_INITDIALOG, &LoginDialog::OnInitDialog),
      Map::OnMessage(WM_ACTIVATE, &LoginDialog::OnActivate),
      Map::OnMessage(WM_TIMER, &LoginDialog::OnTimer),
      Map::OnMessage(WM_HELP, &LoginDialog::OnHelp),
      Map::OnMessage(WM_DESTROY, &LoginDialog::OnDestroy),
      Map::OnCommand(IDC_LOGIN, &LoginDialog::OnLogin),
      Map::OnCommand(IDCANCEL, &LoginDialog::OnClose),
      Map::Reflect(),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

LRESULT LoginDialog::OnInitDialog(WindowMessage&) {
  m_nCountdown = 0;
  HWND host = m_host.SignInOwner();
  RECT owner, own;
  GetWindowRect(host, &owner);
  GetWindowRect(m_hwnd, &own);
  int width = own.right - own.left, height = own.bottom - own.top;
  SetWindowPos(m_hwnd, nullptr, owner.left + ((owner.right - owner.left) - width) / 2,
               owner.top + ((owner.bottom - owner.top) - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  // WM_SETFONT does not hand over ownership: the font stays this object's to delete, in
  // DeleteFont.
  m_boldFont = CreateFontA(14, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                           DEFAULT_PITCH, kPinFontFace);
  SendDlgItemMessageA(m_hwnd, IDC_PIN, WM_SETFONT, reinterpret_cast<WPARAM>(m_boldFont), TRUE);

  EnableWindow(host, FALSE);

  m_editAccount.SubclassWindow(GetDlgItem(IDC_ACCOUNT));
  m_editPin.SubclassWindow(GetDlgItem(IDC_PIN));
  m_editServer.SubclassWindow(GetDlgItem(IDC_SERVER));

  // Comes before the controls are set, because the account field and both boxes show what this
  // load put into the globals.
  AppUserDetails().LoadUserDetails(kUserDetailsKey, "", HKEY_CURRENT_USER);
  SetDlgItemTextA(m_hwnd, IDC_ACCOUNT, g_szAccount);
  CheckDlgButton(m_hwnd, IDC_REMEMBER_PIN, g_bRememberPin == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(m_hwnd, IDC_AUTO_SIGNIN, g_bAutoSignin == 1 ? BST_CHECKED : BST_UNCHECKED);
  CopyText(g_szWebBase, sizeof g_szWebBase, kBuiltinWebBase);
  // Stays empty until OnActivate, which fills in the PIN only if it is remembered.
  SetDlgItemTextA(m_hwnd, IDC_PIN, "");

  CopyText(m_szResID, sizeof m_szResID, ReadResellerId());
  CopyText(g_szServer, sizeof g_szServer, ReadServerAddress());
  SetDlgItemTextA(m_hwnd, IDC_SERVER, g_szServer);
  CopyText(g_szWebBase, sizeof g_szWebBase, ReadWebServiceBase());

  g_nRegState = -1;

  HWND account = GetDlgItem(IDC_ACCOUNT);
  SetFocus(account);
  SendMessageA(account, EM_SETSEL, 0, -1);
  return FALSE;  // the focus is set
}

// Setting the timer again under the same id replaces the running one, so repeated activation never
// leaves two countdowns ticking.
LRESULT LoginDialog::OnActivate(WindowMessage&) {
  if (g_bRememberPin == 1) {
    SetDlgItemTextA(m_hwnd, IDC_PIN, g_szPin);
    if (g_bAutoSignin == 1)
      SetTimer(m_hwnd, IDT_AUTO_SIGNIN, kCountdownTickMs, nullptr);
  }
  return 0;
}

LRESULT LoginDialog::OnTimer(WindowMessage&) {
  ++m_nCountdown;
  CountdownTick tick = CountdownAt(m_nCountdown, g_bRememberPin == 1, g_bAutoSignin == 1);
  if (tick.stopTimer)
    KillTimer(m_hwnd, IDT_AUTO_SIGNIN);
  if (!tick.caption.empty())
    SetWindowTextA(m_hwnd, tick.caption.c_str());
  // The timer is already stopped here, since a message box opened by the login handler would go on
  // dispatching its ticks. The handler runs inside this call and may destroy the window, so no
  // member is used afterwards.
  if (tick.pressLogin)
    SendMessageA(m_hwnd, WM_COMMAND, MAKEWPARAM(IDC_LOGIN, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(IDC_LOGIN)));
  return 0;
}

LRESULT LoginDialog::OnHelp(WindowMessage& m) {
  return ShowContextHelp(reinterpret_cast<const HELPINFO*>(m.lParam), kHelpTable);
}

void LoginDialog::ShowFailure(const char* text, const char* caption, UINT icon, bool owned) {
  MessageBoxA(owned ? m_hwnd : nullptr, text, caption, MB_OK | icon);
}

LRESULT LoginDialog::OnLogin(WindowMessage&) {
  m_nCountdown = kCountdownStopped;
  SetWindowTextA(m_hwnd, kCaption);

  std::string account = WithoutBlanks(FieldText(GetDlgItem(IDC_ACCOUNT)));
  std::string pin = WithoutBlanks(FieldText(GetDlgItem(IDC_PIN)));
  // Checked before the PIN is kept anywhere: a PIN the dial string cannot carry is never
  // sent, dialled or stored.
  if (const char* problem = SignInInputProblem(account, pin)) {
    ShowFailure(problem, kCaption, MB_ICONINFORMATION, true);
    return 0;
  }
  // The registration reads these globals, not the edit fields, so they must hold the checked text
  // before WaitForRegistration runs.
  CopyText(g_szAccount, sizeof g_szAccount, account);
  CopyText(g_szPin, sizeof g_szPin, pin);

  if (!InternetConnectedOrTold()) {
    AttemptInternetConnect();
    return 0;
  }
  bool sent = false;
  // The sent flag separates a request that never went out from an account the service turned down;
  // both return false.
  bool accepted = RequestAccountCheck(CurrentWebAccount(), m_szResID, &sent);
  if (!sent) {
    ShowFailure(kNotSent, kErrorCaption, MB_ICONINFORMATION, false);
    return 0;
  }
  if (!accepted) {
    ShowFailure(kInvalidAccount, kErrorCaption, MB_ICONERROR, false);
    return 0;
  }

  HWND login = GetDlgItem(IDC_LOGIN);
  EnableWindow(login, FALSE);
  HCURSOR saved = SetCursor(LoadCursor(nullptr, IDC_WAIT));

  int result = WaitForRegistration();
  EnableWindow(login, TRUE);
  SetCursor(saved);
  if (result != 1) {
    // A refused or unanswered registration must not go on being renewed with this PIN.
    voip_clear_registrations();
    ShowFailure(result == 0 ? kRejected : kNoAnswer, kCaption, MB_ICONERROR, true);
    return 0;
  }
  // The host goes first: it enables its window again while this one still exists, so activation
  // can pass to it when the dialog goes. CompleteSignIn destroys the window and must stay last.
  m_host.SignedIn();
  CompleteSignIn();
  return 0;
}

// Returns 1 for accepted, 0 for refused and 2 for no answer, whether the engine reported that or
// the time ran out. It blocks the calling thread for up to about 20 seconds.
int LoginDialog::WaitForRegistration() {
  // A registration of an earlier attempt or sign-in is replaced, not kept beside this one.
  voip_clear_registrations();
  // Any value outside 0 to 2 means undecided. It is set before voip_register, so an old result is
  // not taken for the new one and a quick answer is not overwritten.
  g_nRegState = -1;
  voip_register(g_szAccount, g_szPin, g_szServer);
  DWORD start = GetTickCount();
  for (;;) {
    int state = g_nRegState;
    if (state == 0 || state == 1 || state == 2)
      return state;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFF000 to 0x00001000
    // it gives 0x2000, that is 8192 ms.
    if (GetTickCount() - start >= kRegistrationWaitMs)
      return 2;
    // Only painting: no message is taken from the queue, not even one sent by another
    // program (a WM_CLOSE would end the window this wait belongs to).
    EnumThreadWindows(GetCurrentThreadId(), &LoginDialog::RepaintNow, 0);
    voip_sleep_ms(kPollMs);
  }
}

// Without an invalidate flag only areas already due for painting are drawn, and RDW_UPDATENOW
// sends WM_PAINT straight to the window. Returning TRUE keeps the enumeration going to the next
// window.
BOOL CALLBACK LoginDialog::RepaintNow(HWND window, LPARAM) {
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  return TRUE;
}

// The boxes are read while the window still exists, and the flags are set before the save, which
// writes from the bound fields and keeps the PIN only if it is to be remembered. Box changes made
// before a failed attempt are therefore not stored.
void LoginDialog::CompleteSignIn() {
  SignInFlags flags = FlagsToStore(IsDlgButtonChecked(m_hwnd, IDC_REMEMBER_PIN) == BST_CHECKED,
                                   IsDlgButtonChecked(m_hwnd, IDC_AUTO_SIGNIN) == BST_CHECKED);
  g_bRememberPin = flags.rememberPin;
  g_bAutoSignin = flags.autoSignin;
  AppUserDetails().SaveUserDetails(kUserDetailsKey, "", HKEY_CURRENT_USER);

  LoadRecentNumbers(g_RecentCalls, g_szAccount, g_szPin, g_szServer);

  ShowWindow(m_hwnd, SW_HIDE);
  DestroyWindow();
}

// The font is released while the PIN field can still be told to let go of it. The host is called
// after DestroyWindow, which works because the object is deleted only once its handlers have
// returned.
LRESULT LoginDialog::OnClose(WindowMessage&) {
  DeleteFont();
  DestroyWindow();
  PostQuitMessage(0);
  m_host.SignInCancelled();
  return 0;
}

// Leaves the message unclaimed, so that it is treated further as if this handler had not taken it.
LRESULT LoginDialog::OnDestroy(WindowMessage& m) {
  KillTimer(m_hwnd, IDT_AUTO_SIGNIN);
  m.claimed = false;
  return 0;
}

// The host gets the pointer while the object is still whole. The dialog must have been created
// with new, and nothing may follow the delete.
void LoginDialog::OnFinalMessage(HWND) {
  m_host.SignInWindowGone(this);
  delete this;
}

// Takes the font away from the PIN field before deleting it, so the field never draws with a dead
// handle. Clearing the member lets both OnClose and the destructor call this.
void LoginDialog::DeleteFont() {
  if (m_boldFont) {
    SendDlgItemMessageA(m_hwnd, IDC_PIN, WM_SETFONT, 0, FALSE);
    DeleteObject(m_boldFont);
    m_boldFont = nullptr;
  }
}
