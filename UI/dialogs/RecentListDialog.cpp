/*
 * Shows a list of numbers and lets the user pick one to call. The numbers are handed over at
 * construction and become list rows in the same order, so a row index is also an index into
 * m_numbers. The button and a double click both end in OnCallSelected, which stores the pick in
 * m_chosen and closes the dialog; the caller reads it afterwards through Chosen().
 */
#include "RecentListDialog.h"

#include <commctrl.h>

#include <utility>

#include "AppState.h"
#include "CentreOnOwner.h"
#include "ContextHelp.h"
#include "MessageMap.h"
#include "resource.h"

namespace {
constexpr char kColumn[] = "Recent List";
constexpr int kColumnWidth = 100;

const DWORD kHelpTable[] = {
    IDC_RECENT_LIST,   HelpContextId(IDD_RECENT_LIST, IDC_RECENT_LIST),
    IDC_CALL_SELECTED, HelpContextId(IDD_RECENT_LIST, IDC_CALL_SELECTED),
    0,                 0};
}  // namespace

RecentListDialog::RecentListDialog(std::vector<std::string> numbers)
    : MappedDialog(IDD_RECENT_LIST), m_numbers(std::move(numbers)) {}

// No reflection: the dialog takes the list's notifications itself.
bool RecentListDialog::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                            LRESULT& result) {
  using Map = MessageMap<RecentListDialog>;
  static const Map map = {
      Map::OnMessage(WM_INITDIALOG, &RecentListDialog::OnInitDialog),
      Map::OnMessage(WM_HELP, &RecentListDialog::OnHelp),
      Map::OnCommand(IDC_CALL_SELECTED, &RecentListDialog::OnCallSelected),
      Map::OnCommand(IDOK, &RecentListDialog::OnClose),
      Map::OnCommand(IDCANCEL, &RecentListDialog::OnClose),
      Map::OnNotify(NM_DBLCLK, &RecentListDialog::OnDoubleClick),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

LRESULT RecentListDialog::OnInitDialog(WindowMessage&) {
  CentreOnOwner(m_hwnd);
  HWND list = GetDlgItem(IDC_RECENT_LIST);
  m_list.SubclassWindow(list);
  LVCOLUMNA column = {};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
  column.fmt = LVCFMT_LEFT;
  column.cx = kColumnWidth;
  // LVCOLUMNA wants a writable pointer, but inserting a column only reads the text.
  column.pszText = const_cast<char*>(kColumn);
  SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
  for (size_t i = 0; i < m_numbers.size(); ++i)
    m_list.InsertItem(static_cast<int>(i), m_numbers[i].c_str(), 0);
  // For the last column, here the only one, this setting stretches it over the rest of the list's
  // width, so kColumnWidth is just a starting value.
  SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE_USEHEADER);
  return TRUE;
}

LRESULT RecentListDialog::OnCallSelected(WindowMessage&) {
  // Searching from -1 starts before the first row; the answer is -1 when no row is selected.
  int row = static_cast<int>(
      SendDlgItemMessageA(m_hwnd, IDC_RECENT_LIST, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                          LVNI_SELECTED));
  // During a call nothing is chosen and the dialog stays open.
  if (g_bInCall || row < 0 || row >= static_cast<int>(m_numbers.size()))
    return 0;
  m_chosen = m_numbers[static_cast<size_t>(row)];
  EndDialog(0);
  return 0;
}

LRESULT RecentListDialog::OnDoubleClick(WindowMessage& m) {
  // The map selects by notification code alone, so double clicks from other controls have to be
  // turned away here.
  if (m.Notification()->idFrom != IDC_RECENT_LIST)
    return 0;
  // Sent as a click of the button, so both ways share the checks in OnCallSelected.
  SendMessageA(m_hwnd, WM_COMMAND, MAKEWPARAM(IDC_CALL_SELECTED, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(IDC_CALL_SELECTED)));
  return 0;
}

LRESULT RecentListDialog::OnClose(WindowMessage& m) {
  // m_chosen is left empty, which tells the caller that there is nothing to dial.
  EndDialog(m.CommandId());
  return 0;
}

LRESULT RecentListDialog::OnHelp(WindowMessage& m) {
  return ShowContextHelp(reinterpret_cast<const HELPINFO*>(m.lParam), kHelpTable);
}
