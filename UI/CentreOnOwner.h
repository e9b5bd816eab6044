#pragma once
#include <windows.h>

// Centres a dialog on the window that owns it (on the screen when it has none).
void CentreOnOwner(HWND dialog);
