#pragma once
// Process-wide application state shared by the main window, the dialogs and the settings.
// Only the UI thread writes these; values that another thread touches are atomics.

class VoiceEngine;

constexpr int kAccountChars = 16;
constexpr int kPinChars = 16;
constexpr int kAddressChars = 256;

extern char g_szAccount[kAccountChars];
extern char g_szPin[kPinChars];  // never logged, shown or stored in the clear
extern char g_szServer[kAddressChars];
extern char g_szWebBase[kAddressChars];

extern int g_bAutoSignin;
extern int g_bRememberPin;
extern int g_nConnection;  // 0 "Broadband" (PCMU), 1 "Modem" (G.729)

extern int g_nMicLevel;        // 0-255
extern int g_nSpeakerVolume;   // 0-65530
extern bool g_bMicMuted;
extern bool g_bSpeakerMuted;

extern VoiceEngine* g_pVoiceEngine;  // created once at start, never deleted
