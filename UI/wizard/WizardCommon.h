#pragma once
#include <windows.h>

#include <string>
#include <vector>

// What the tuning wizard's pages share.

extern const char kWizardCaption[];  // "Test Wizard"

// WM_HELP on any page: the wizard's one table of help topics.
LRESULT WizardContextHelp(const HELPINFO* info);
// Fills a device list with the names in device order and selects the one the stored
// default name picks.
void FillDeviceList(HWND combo, const std::vector<std::string>& names, const char* defaultName);
// The pause on some page changes (wait cursor, one second), in which a sound may end.
void WizardPause();
