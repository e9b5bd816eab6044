// The dialer's entry: one instance per logon session, then COM, the common controls, the
// module, the main window and the message loop.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <string>

#include "AppDirectory.h"
#include "AppModule.h"
#include "AppState.h"
#include "MainLoop.h"
#include "WinInetTransport.h"

namespace {
constexpr char kInstanceMutex[] = "CorvaneInstance";
constexpr UINT kProbeTimeoutMs = 200;
constexpr char kTitle[] = "quillora";
constexpr char kFolderUnreadable[] =
    "quillora cannot read the path of the folder it was started from, so it cannot find its "
    "settings file \"Phone.ini\".\n\nPlease install quillora in a folder whose path holds "
    "only characters of the system's language.";
constexpr int kFolderUnreadableExit = 1;
}  // namespace

// Asks one top-level window whether it is a running dialer's main window, which answers the
// registered message with its own id.
BOOL CALLBACK EnumInstanceWindowsProc(HWND window, LPARAM found) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutA(window, g_nCustomMessage, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG,
                           kProbeTimeoutMs, &answer) ||
      answer != g_nCustomMessage)
    return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}


int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
  // "Phone.ini" beside the program names the server that receives the PIN's proof: a
  // folder read wrongly must not lead to another file, or to none and the built-in one.
  std::string path;
  if (!ReadProgramPath(path)) {
    MessageBoxA(nullptr, kFolderUnreadable, kTitle, MB_OK | MB_ICONERROR);
    return kFolderUnreadableExit;
  }

  // Created, never owned nor closed: it lives exactly as long as the first dialer.
  CreateMutexA(nullptr, FALSE, kInstanceMutex);
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    HWND found = nullptr;
    EnumWindows(EnumInstanceWindowsProc, reinterpret_cast<LPARAM>(&found));
    if (found) {
      SetForegroundWindow(found);
      BringWindowToTop(found);
      if (IsIconic(found))
        ShowWindow(found, SW_RESTORE);
    }
    return 0;
  }

  CoInitialize(nullptr);
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
  InitCommonControlsEx(&controls);
  g_AppModule.Init(instance);
  openutils::InstallWinInetTransport();

  int exitCode = RunMainLoop(commandLine, showCommand);

  g_AppModule.Term();
  CoUninitialize();
  return exitCode;
}
