// The main window's call-log command: the browser window, made once and navigated anew.
#include "MainDialog.h"

#include "AppState.h"
#include "PhoneIni.h"
#include "WebService.h"

namespace {
constexpr char kCaption[] = "Account Balance";  // so for the call log too
}  // namespace

void MainDialog::OpenCallLog() {
  std::string address = CallLogAddress(ReadCallLogUrl(), g_szAccount);
  if (!m_browser.Created() && !m_browser.Create(m_hwnd))
    return;
  ShowWindow(m_browser.hwnd(), SW_SHOWNORMAL);
  m_browser.SetCaption(kCaption);
  m_browser.ShowUrl(address.c_str(), 0, nullptr);
}
