#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "MappedDialog.h"
#include "WindowMessage.h"
#include "RecentListView.h"

// The modal "Recent List" (dialog 220): the numbers of the last calls, newest last, and
// "Call Selected", which closes it with the chosen number for the main window to dial.
class RecentListDialog : public MappedDialog {
public:
  explicit RecentListDialog(std::vector<std::string> numbers);

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

  // The number to redial once the dialog has closed; empty when none was chosen.
  const std::string& Chosen() const { return m_chosen; }

private:
  LRESULT OnInitDialog(WindowMessage& m);
  LRESULT OnCallSelected(WindowMessage& m);
  LRESULT OnDoubleClick(WindowMessage& m);
  LRESULT OnClose(WindowMessage& m);
  LRESULT OnHelp(WindowMessage& m);

  std::vector<std::string> m_numbers;
  std::string m_chosen;
  RecentListView m_list;
};
