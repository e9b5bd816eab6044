/*
 * Connects the main window to the tuning wizard.
 */
#include "MainDialog.h"

#include "FirstRun.h"
#include "Settings.h"
#include "TuningWizard.h"

bool MainDialog::CheckFirstRun() {
  return TakeFirstRun(HKEY_CURRENT_USER, kAppKey);
}

void MainDialog::OpenTuningWizard() {
  HWND owner = GetActiveWindow();
  TuningWizard wizard;
  // GetActiveWindow is null when this thread has no active window; the main window then owns the
  // wizard.
  wizard.DoModal(owner ? owner : m_hwnd);
}
