#pragma once
#include <windows.h>

#include <string>

#include "ColorEdit.h"
#include "MappedDialog.h"
#include "WindowMessage.h"

class BuddyTree;

// The modal "Add / Edit Group" dialog (224): adds a group on the web service or renames
// one, then changes the stores to match and has the buddy tree rebuilt from them.
class GroupDialog : public MappedDialog {
public:
  explicit GroupDialog(BuddyTree& tree);
  // Rename the group at that store index instead.
  void SetEditMode(int index);

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

private:
  LRESULT OnInitDialog(WindowMessage& m);
  LRESULT OnOK(WindowMessage& m);
  LRESULT OnCancel(WindowMessage& m);
  LRESULT OnHelp(WindowMessage& m);

  void Rename(const std::string& newName);
  void Add(const std::string& name);

  BuddyTree& m_tree;
  ColorEdit m_editName;
  std::string m_oldName;  // whole, as the service named it: empty in add mode
  int m_index = -1;
  bool m_edit = false;
};
