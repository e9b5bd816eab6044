#pragma once
#include <windows.h>

#include <functional>
#include <vector>

#include "TestDialogTemplate.h"
#include "WindowClasses.h"

// A modeless dialog of the tests' own that hosts controls: it runs the test's set-up at
// WM_INITDIALOG and ends its map with reflection, or (like the recent-calls dialog) reflects
// nothing. It keeps the commands and menu idles it saw.
class ControlHost : public MappedDialog {
public:
  ControlHost(const TestDialogTemplate& dialogTemplate, bool reflect,
              std::function<void(ControlHost&)> setUp);
  ~ControlHost() override;

  // Never shown: a shown top-level window costs seconds to take down without a window
  // manager, and the controls draw when asked to all the same.
  HWND Open();
  HWND Item(int id) const { return GetDlgItem(id); }

  std::vector<WORD> commands;  // ids of WM_COMMAND that reached the host itself
  // Runs while a popup menu of this host waits for input; the test ends the menu there.
  std::function<void()> onMenuIdle;

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

private:
  LRESULT OnInitDialog(WindowMessage& m);
  LRESULT OnCommand(WindowMessage& m);
  LRESULT OnEnterIdle(WindowMessage& m);

  bool m_reflect;
  std::function<void(ControlHost&)> m_setUp;
};

// Dispatches what is queued for this thread.
void PumpMessages();
