// The dialer's windows, reached from outside as a user reaches them (real mouse and keyboard
// through ui_driver): the tuning wizard's pages at the first start, and one table of the
// windows that open from the signed-in main window, each with how it opens and closes. The
// walkthrough of tools/run-dialer, its figures and the end-to-end window test share it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace dialer_tour {

// The running dialer: its process and its main window.
struct Dialer {
  DWORD pid = 0;
  HWND main = nullptr;
};

// A window that opens from the signed-in main window. open gives the shown window (null when
// it did not come); close closes or hides it again and says whether it went.
struct Window {
  const char* name;  // also the screenshot's name
  std::function<HWND(const Dialer&)> open;
  std::function<bool(const Dialer&, HWND)> close;
};

// Every such window, in the order a user might try them.
const std::vector<Window>& Windows();
const Window* FindWindowNamed(const std::string& name);

// In a dropped popup menu, moves to the command's item with the arrow keys and chooses it
// with Enter.
bool ChooseCommand(HWND popup, UINT command);
// Drops the main window's menu with the mouse (the menu button's arrow end) and chooses the
// command as above.
bool ChooseFromMenu(const Dialer& dialer, UINT command);
// ChooseFromMenu, then waits for the top-level window with that caption.
HWND OpenFromMenu(const Dialer& dialer, UINT command, const char* caption);
// The keypad beside the main window, shown by its button.
HWND ShowKeypad(const Dialer& dialer);
// The dialer's visible keypad, if any.
HWND VisibleKeypad(const Dialer& dialer);
// Clicks a dialog's button (by id) and waits until the dialog is gone.
bool CloseByButton(HWND dialog, int id);

// The tuning wizard the dialer shows by itself (at its first start); null when none came.
HWND WaitWizard(DWORD pid);
// Walks the wizard from its first page to Finish, calling shot(sheet, page name) on each
// page once it shows; false (with *failed naming the page) when a page did not come.
bool WalkWizard(HWND sheet, const std::function<void(HWND, const char*)>& shot,
                std::string* failed);

}  // namespace dialer_tour
