#pragma once
#include <windows.h>

#include "MappedDialog.h"
#include "WindowMessage.h"

// The modal "About" box (dialog 100), naming the dialer after the file it runs from.
class AboutDialog : public MappedDialog {
public:
  AboutDialog();

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

private:
  LRESULT OnInitDialog(WindowMessage& m);
  LRESULT OnClose(WindowMessage& m);
};
