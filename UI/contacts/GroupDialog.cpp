/*
 * Asks for one group name and sends it to the service, as a new group or as a rename. Once the
 * service agrees, Add or Rename makes the same change in the local stores, so OnOK only has the
 * tree rebuilt from them and needs no new fetch. SetEditMode has to be called before the dialog
 * opens, as OnInitDialog loads the old name by its index.
 */
#include "GroupDialog.h"

#include <vector>

#include "AppState.h"
#include "BuddyTree.h"
#include "CentreOnOwner.h"
#include "ContactStore.h"
#include "ContextHelp.h"
#include "GroupStore.h"
#include "MessageMap.h"
#include "WebService.h"
#include "resource.h"

namespace {
constexpr int kNameChars = 50;
constexpr char kError[] = "Error";

const DWORD kHelpTable[] = {IDC_GROUP_NAME, HelpContextId(IDD_GROUP, IDC_GROUP_NAME), 0, 0};
}  // namespace

GroupDialog::GroupDialog(BuddyTree& tree) : MappedDialog(IDD_GROUP), m_tree(tree) {}

void GroupDialog::SetEditMode(int index) {
  m_index = index;
  m_edit = true;
}

bool GroupDialog::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) {
  using Map = MessageMap<GroupDialog>;
  static const Map map = {
      Map::OnMessage(WM_INITDIALOG, &GroupDialog::OnInitDialog),
      Map::OnMessage(WM_HELP, &GroupDialog::OnHelp),
      Map::OnCommand(IDOK, &GroupDialog::OnOK),
      Map::OnCommand(IDCANCEL, &GroupDialog::OnCancel),
      Map::Reflect(),
  };
  return map.Process(*this, hwnd, msg, wParam, lParam, result);
}

LRESULT GroupDialog::OnInitDialog(WindowMessage&) {
  CentreOnOwner(m_hwnd);
  m_oldName.clear();
  HWND field = GetDlgItem(IDC_GROUP_NAME);
  m_editName.SubclassWindow(field);
  SendMessageA(field, EM_LIMITTEXT, kNameChars, 0);
  if (m_edit) {
    m_oldName = g_Groups.Name(m_index);
    SetWindowTextA(field, m_oldName.c_str());
  }
  SetFocus(field);
  // 0 to -1 selects the whole text, so typing replaces the old name.
  SendMessageA(field, EM_SETSEL, 0, -1);
  return FALSE;  // the focus is set
}

LRESULT GroupDialog::OnOK(WindowMessage&) {
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // Read whole: a longer name from the service, left as it was, is an unchanged rename.
  HWND field = GetDlgItem(IDC_GROUP_NAME);
  std::vector<char> text(static_cast<size_t>(GetWindowTextLengthA(field)) + 1, '\0');
  GetWindowTextA(field, text.data(), static_cast<int>(text.size()));
  const std::string typed = text.data();
  if (typed.empty()) {
    MessageBoxA(m_hwnd, "Please enter the name of the group.", "Information",
                MB_OK | MB_ICONINFORMATION);
    SetFocus(field);
    return 0;
  }
  // Compared before the cut to kNameChars: a longer name left alone would otherwise be shortened
  // and sent as a rename.
  if (m_edit && typed == m_oldName) {
    EndDialog(IDOK);
    return 0;
  }
  const std::string name = typed.substr(0, kNameChars);
  if (m_edit)
    Rename(name);
  else
    Add(name);
  // Reached after a failure as well, since Rename and Add show their own message and return
  // nothing. The stores are then unchanged and the tree shows the same groups again.
  m_tree.Rebuild();
  EndDialog(IDOK);
  return 0;
}

void GroupDialog::Rename(const std::string& newName) {
  // The service is asked first, with the old name identifying the group; a refusal leaves both
  // stores as they were.
  if (!RequestRenameGroup(CurrentWebAccount(), newName, m_oldName)) {
    MessageBoxA(m_hwnd, "Error while updating the name of the group.", kError,
                MB_OK | MB_ICONERROR);
    return;
  }
  g_Groups.Rename(m_index, newName);
  // Contacts refer to their group by name, not by index, so each one holding the old name has to
  // follow the rename or it would point to a group that is gone.
  for (int i = 0; i < g_Contacts.Count(); ++i)
    if (g_Contacts.GroupName(i) == m_oldName)
      g_Contacts.SetGroupName(i, newName);
}

void GroupDialog::Add(const std::string& name) {
  if (RequestAddGroup(CurrentWebAccount(), name))
    g_Groups.Add(name);
  else
    MessageBoxA(m_hwnd, "Error while adding a new group.", kError, MB_OK | MB_ICONERROR);
}

LRESULT GroupDialog::OnCancel(WindowMessage&) {
  EndDialog(IDCANCEL);
  return 0;
}

LRESULT GroupDialog::OnHelp(WindowMessage& m) {
  return ShowContextHelp(reinterpret_cast<const HELPINFO*>(m.lParam), kHelpTable);
}
