#pragma once
#include <windows.h>

// The tuning wizard's test sound (WAVE resource 415) played up to five times on an output
// device by a thread of its own, while the stop event is not set. The thread tells the page
// by sent WM_TEST_SOUND_STATE: 0 once the device is open, 1 when it ends (also when nothing
// could be played). It keeps its own handle of the stop event, so the page may close its one.
// The thread's handle, or none when it could not start.
HANDLE StartDingPlayer(HWND page, UINT device, HANDLE stopEvent);
