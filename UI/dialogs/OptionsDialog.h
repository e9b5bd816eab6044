#pragma once
#include <windows.h>

#include "MappedDialog.h"
#include "WindowMessage.h"

// The modal "Audio" dialog (404): the connection type, which picks the codec of the next
// calls, and the sound devices, which become the Windows defaults at the next start.
class OptionsDialog : public MappedDialog {
public:
  OptionsDialog();

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

private:
  LRESULT OnInitDialog(WindowMessage& m);
  LRESULT OnOK(WindowMessage& m);
  LRESULT OnCancel(WindowMessage& m);
  LRESULT OnHelp(WindowMessage& m);

  int m_nOpenedInput = 0;
  int m_nOpenedOutput = 0;
};
