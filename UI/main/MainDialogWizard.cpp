/*
 * Runs the tuning wizard modally over this thread's active window, or over the main window when
 * there is none.
 */
#include "MainDialog.h"

#include "TuningWizard.h"

void MainDialog::OpenTuningWizard() {
  HWND owner = GetActiveWindow();
  TuningWizard wizard;
  wizard.DoModal(owner ? owner : m_hwnd);
}
