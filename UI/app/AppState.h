#pragma once
// Process-wide application state shared by the main window, the dialogs and the settings.
// Only the UI thread writes these; values that another thread touches are atomics.

#include <atomic>

#ifdef _WIN32
#include <windows.h>

#include "voip.h"
#endif

class VoiceEngine;
struct WebAccount;

constexpr int kAccountChars = 16;
constexpr int kPinChars = 16;
constexpr int kAddressChars = 256;

extern char g_szAccount[kAccountChars];
extern char g_szPin[kPinChars];  // never logged, shown or stored in the clear
extern char g_szServer[kAddressChars];
extern char g_szWebBase[kAddressChars];

// The web service's base address and the account, for its requests.
WebAccount CurrentWebAccount();

extern int g_bAutoSignin;
extern int g_bRememberPin;
extern int g_nConnection;  // 0 "Broadband" (PCMU), 1 "Modem" (G.729)

extern int g_nMicLevel;        // 0-255
extern int g_nSpeakerVolume;   // 0-65530
extern bool g_bMicMuted;
extern bool g_bSpeakerMuted;

extern VoiceEngine* g_pVoiceEngine;  // created once at start, never deleted

// Call flags. The call-event handling runs on the UI thread, so these are the UI thread's.
extern bool g_bInCall;     // a call is placed or an incoming call was answered
extern bool g_bIncoming;   // an incoming call rings or was answered
extern int g_bLoggedOut;   // incoming calls are ignored; set until the first sign-in
extern int g_bCallTimerOn;
extern int g_nCallSeconds;

// Registration result the sign-in waits for: -1 waiting, 0 rejected, 1 accepted, 2 no
// answer. The one value the engine thread writes.
extern std::atomic<int> g_nRegState;
// Ring face of the call button: -1 none, 1 or 2; the ring animation thread writes it.
extern std::atomic<int> g_nRingFrame;

#ifdef _WIN32
// The main window and the controls other windows and the call handling reach.
extern HWND g_hMainWnd;
extern HWND g_hNumberEdit;
extern HWND g_hCallButton;
extern HWND g_hClearButton;
extern HWND g_hStatusLabel;
extern HWND g_hUserLabel;

extern HANDLE g_hRingStopEvent;        // stops the current incoming call's ring animation
extern VoipStateEvent g_IncomingCall;  // the ringing incoming call's state event
// Id of the registered message "Corvane_CustomMessage", the single-instance probe: a
// running dialer's main window answers it with this id.
extern UINT g_nCustomMessage;
#endif
