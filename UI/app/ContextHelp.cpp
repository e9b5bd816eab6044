/*
 * Opens a control's help topic through WinHelp, which looks the control's id up in the table.
 */
#include "ContextHelp.h"

#include <string>

#include "AppDirectory.h"

namespace {
const char kHelpFile[] = "\\Dialer.hlp";
}

LRESULT ShowContextHelp(const HELPINFO* info, const DWORD* table) {
  // For other context types, such as a menu, hItemHandle is not a window handle.
  if (!info || info->iContextType != HELPINFO_WINDOW)
    return 1;
  std::string file = GetAppDirectory() + kHelpFile;
  WinHelpA(static_cast<HWND>(info->hItemHandle), file.c_str(), HELP_WM_HELP,
           reinterpret_cast<ULONG_PTR>(table));
  return 1;
}
