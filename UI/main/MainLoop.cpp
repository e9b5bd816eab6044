#include "MainLoop.h"

#include "AppModule.h"
#include "MainDialog.h"
#include "MessageLoop.h"
#include "OutsideMessages.h"

int RunMainLoop(LPSTR, int showCommand) {
  // Before the first window: the wizard and the sign-in run their loops from its creation.
  OutsideMessageGuard guard;
  MessageLoop loop;
  g_AppModule.AddMessageLoop(&loop);
  if (!g_MainDialog.Create(nullptr)) {
    g_AppModule.RemoveMessageLoop();
    return 0;
  }
  ShowWindow(g_MainDialog.hwnd(), showCommand);
  int exitCode = loop.Run();
  g_AppModule.RemoveMessageLoop();
  return exitCode;
}
