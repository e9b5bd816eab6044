#pragma once
#include <windows.h>

// The context help of the dialogs with a "?" button: the help file "Dialer.hlp" in the
// program's folder, opened at the topic of the control the help is asked for.

// The topic of a control: 0x80000000 + dialog id * 65536 + control id.
constexpr DWORD HelpContextId(DWORD dialogId, DWORD controlId) {
  return 0x80000000u + dialogId * 65536u + controlId;
}

// WM_HELP of a dialog with its table of {control id, context id} pairs ended by {0, 0}.
// Help asked for anything but a window is ignored. Result 1: handled either way.
LRESULT ShowContextHelp(const HELPINFO* info, const DWORD* table);
