/*
 * Fills in the program's name and centres the box when the dialog opens, then ends it on OK or
 * Cancel.
 */
#include "AboutDialog.h"

#include <string>

#include "AboutName.h"
#include "CentreOnOwner.h"
#include "MessageMap.h"
#include "resource.h"

AboutDialog::AboutDialog() : MappedDialog(IDD_ABOUT) {}

bool AboutDialog::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) {
  using Map = MessageMap<AboutDialog>;
  static const Map map = {
      Map::OnMessage(WM_INITDIALOG, &AboutDialog::OnInitDialog),
      Map::OnCommand(IDOK, &AboutDialog::OnClose),
      Map::OnCommand(IDCANCEL, &AboutDialog::OnClose),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

LRESULT AboutDialog::OnInitDialog(WindowMessage&) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  SetDlgItemTextA(m_hwnd, IDC_ABOUT_NAME, AboutNameFromPath(path).c_str());
  CentreOnOwner(m_hwnd);
  // TRUE lets the dialog manager give the focus to the first control.
  return TRUE;
}

LRESULT AboutDialog::OnClose(WindowMessage& m) {
  // One handler serves both buttons; the command id, IDOK or IDCANCEL, is what EndDialog gets.
  // Escape arrives as IDCANCEL as well.
  EndDialog(m.CommandId());
  return 0;
}
