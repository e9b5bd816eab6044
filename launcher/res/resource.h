/*
 * Identifiers of the launcher's strings, dialog, commands and icons.
 */
#pragma once

#define IDS_APP_TITLE 103
#define IDD_ABOUTBOX 103
#define IDM_ABOUT 104
#define IDM_EXIT 105
#define IDS_HELLO 106
#define IDI_JACKSELECT 107
#define IDI_SMALL 108
/* Shared by the window class string, the menu and the accelerator table. */
#define IDC_JACKSELECT 109

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
