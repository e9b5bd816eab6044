#pragma once
#include <windows.h>

// The main window and the message loop every window of the dialer runs in; returns the
// loop's exit code (0 when the main window could not be made).
int RunMainLoop(LPSTR commandLine, int showCommand);
