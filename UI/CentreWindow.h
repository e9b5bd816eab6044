#pragma once
#include <windows.h>

// Moves a window so that its centre lies on its owner's (its parent's, for a child); a
// window with neither stays where it is.
void CentreOnOwner(HWND window);
