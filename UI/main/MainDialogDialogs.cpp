// The windows the main window's menu opens: the modal dialogs (options, recent calls, About,
// the tuning wizard), each an object of the command shown over the window active at that
// moment, and the call-log page in the browser window, made once and navigated anew.
#include "MainDialog.h"

#include <string>
#include <vector>

#include "AboutDialog.h"
#include "AppState.h"
#include "CallButtons.h"
#include "DialString.h"
#include "Logger.h"
#include "OptionsDialog.h"
#include "PhoneIni.h"
#include "RecentCallList.h"
#include "RecentListDialog.h"
#include "TuningWizard.h"
#include "WebService.h"
#include "resource.h"

namespace {
constexpr char kCallLogCaption[] = "Account Balance";  // so for the call log too
}  // namespace

void MainDialog::OpenOptions() {
  OptionsDialog().DoModal(GetActiveWindow());
}

void MainDialog::OpenAbout() {
  AboutDialog().DoModal(GetActiveWindow());
}

// The number is dialled once the list has closed and this window takes input again.
void MainDialog::OpenRecentCalls() {
  std::vector<std::string> numbers;
  for (int i = 0; i < g_RecentCalls.Count(); ++i)
    numbers.push_back(RecentNumberOf(g_RecentCalls.Get(i), g_szAccount, g_szPin, g_szServer));
  RecentListDialog dialog(std::move(numbers));
  dialog.DoModal(GetActiveWindow());
  const std::string& number = dialog.Chosen();
  // A call that rang in meanwhile is not answered by a redial.
  if (number.empty() || DialButtonAction(g_bInCall, g_bIncoming) != DialAction::Dial)
    return;
  LogPrintf(GetLogger(), "Ringing from recent list %s", number.c_str());
  SetWindowTextA(g_hNumberEdit, number.c_str());
  RedrawNow(g_hNumberEdit);
  SendMessageA(m_hwnd, WM_COMMAND, MAKEWPARAM(IDC_DIAL, BN_CLICKED),
               reinterpret_cast<LPARAM>(g_hCallButton));
}

void MainDialog::OpenTuningWizard() {
  HWND owner = GetActiveWindow();
  TuningWizard wizard;
  wizard.DoModal(owner ? owner : m_hwnd);
}

void MainDialog::OpenCallLog() {
  std::string address = CallLogAddress(ReadCallLogUrl(), g_szAccount);
  if (!m_browser.Created() && !m_browser.Create(m_hwnd))
    return;
  ShowWindow(m_browser.hwnd(), SW_SHOWNORMAL);
  m_browser.SetCaption(kCallLogCaption);
  m_browser.ShowUrl(address.c_str(), 0, nullptr);
}
