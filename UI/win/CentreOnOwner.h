#pragma once
#include <windows.h>

// Centres a window on its owner, or on the work area when it has none or the owner is
// hidden or minimised; kept on the work area of the owner's monitor as far as it fits.
void CentreOnOwner(HWND window);
