#pragma once
#include <windows.h>

#include <string>

#include "ColorEdit.h"
#include "ContactStore.h"
#include "MappedDialog.h"
#include "WindowMessage.h"

class BuddyTree;

// The modal "Add / Edit Contact" dialog (223): adds a contact on the web service, or changes
// one, then has the buddy tree fetched again.
class ContactDialog : public MappedDialog {
public:
  // Add mode; groupName names the group to preselect (none when empty).
  ContactDialog(BuddyTree& tree, const std::string& groupName);
  // Edit the contact at that store index instead.
  void SetEditMode(int index);

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

private:
  LRESULT OnInitDialog(WindowMessage& m);
  LRESULT OnOK(WindowMessage& m);
  LRESULT OnCancel(WindowMessage& m);
  LRESULT OnHelp(WindowMessage& m);

  void FillGroups();
  // The field as it goes to the service (FieldToSend): stored is the contact's value in
  // edit mode, empty in add mode.
  std::string FieldText(int id, int chars, const std::string& stored) const;
  // The store's field of the contact being edited; empty in add mode.
  std::string Stored(std::string (ContactStore::*field)(int) const) const;
  void Refuse(const char* text, int field);
  // Sends the change; true (and the dialog closed) when the service took it.
  bool SendUpdate(const std::string& nick, const std::string& account, const std::string& group,
                  const std::string& home, const std::string& office, const std::string& mobile,
                  const std::string& deftel);
  void RefreshAndClose();

  BuddyTree& m_tree;
  ColorEdit m_editName, m_editAccount, m_editHome, m_editOffice, m_editMobile;
  std::string m_groupName;
  int m_index = -1;
  bool m_edit = false;
  int m_initialGroup = -1;  // the group list's selection as the dialog opened
};
