// Ids of the small program the window-test tooling checks itself against.
#pragma once

#define IDD_TARGET 100
#define IDD_NESTED 101
#define IDM_TARGET 102

#define IDC_EDIT 1001
#define IDC_PRESS 1002
#define IDC_CHECK 1003
#define IDC_LOG 1004
#define IDC_SWATCH 1005
#define IDC_LEAK 1006
#define IDC_POPUP 1007
#define IDC_CWD 1008
#define IDC_NESTED_EDIT 1101

#define ID_MENU_ENABLED 2001
#define ID_MENU_GREYED 2002
#define ID_MENU_CHECKED 2003

// The swatch's colour, painted by the program and read back from the screen.
#define UI_TARGET_SWATCH_RGB 0x3366CC
