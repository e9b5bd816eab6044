// The modal dialogs the main window's menu opens: options, recent calls and About. Each is
// an object of the command, shown over the window active at that moment.
#include "MainDialog.h"

#include <string>
#include <vector>

#include "AboutDialog.h"
#include "AppState.h"
#include "CallButtons.h"
#include "DialString.h"
#include "Logger.h"
#include "OptionsDialog.h"
#include "RecentCallList.h"
#include "RecentListDialog.h"
#include "resource.h"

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
