// The gallery's own ids; its skinned controls use the dialer's (resource.h).
#pragma once

#define IDD_GALLERY 900

#define IDC_GALLERY_SLIDER 1080
#define IDC_GALLERY_NOTE 1081
#define IDC_GALLERY_RECENT 1082
#define IDC_GALLERY_DTMF 1090    // "dtmf:" and the digits the stand-in call engine was given
#define IDC_GALLERY_EVENTS 1091  // "dial <n>" after each press of Dial, "cycled <opened>"

#define GALLERY_TITLE "skin gallery"

// wParam galleries are opened, painted and destroyed, one after another.
#define WM_GALLERY_CYCLE (WM_APP + 1)
