#pragma once
#include <windows.h>

// What the tuning wizard's pages share.

extern const char kWizardCaption[];  // "Test Wizard"

// WM_HELP on any page: the wizard's one table of help topics.
LRESULT WizardContextHelp(const HELPINFO* info);
// The pause on some page changes (wait cursor, one second), in which a sound may end.
void WizardPause();
