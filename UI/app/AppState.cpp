/*
 * Holds the process-wide state and its start values: signed out, no call, no ring face.
 */
#include "AppState.h"

#include "DefaultLevels.h"
#include "WebService.h"

char g_szAccount[kAccountChars];
char g_szPin[kPinChars];
char g_szServer[kAddressChars];
char g_szWebBase[kAddressChars];

WebAccount CurrentWebAccount() {
  return {g_szWebBase, g_szAccount};
}

int g_bAutoSignin;
int g_bRememberPin;
int g_nConnection = 1;

int g_nMicLevel = kDefaultMicLevel;
int g_nSpeakerVolume = kDefaultSpeakerVolume;
bool g_bMicMuted;
bool g_bSpeakerMuted;

VoiceEngine* g_pVoiceEngine;

bool g_bInCall;
bool g_bIncoming;
int g_bLoggedOut = 1;
int g_bCallTimerOn;
int g_nCallSeconds;

// -1 lies outside the results 0 to 2, so a waiting sign-in can tell that none has come.
std::atomic<int> g_nRegState{-1};
std::atomic<int> g_nRingFrame{-1};

#ifdef _WIN32
HWND g_hMainWnd;
HWND g_hNumberEdit;
HWND g_hCallButton;
HWND g_hClearButton;
HWND g_hStatusLabel;
HWND g_hUserLabel;

HANDLE g_hRingStopEvent;
VoipStateEvent g_IncomingCall;
// Runs during static initialisation. Windows gives the same id to every program in the session
// that registers this text, which lets two instances understand each other.
UINT g_nCustomMessage = RegisterWindowMessageA("Corvane_CustomMessage");
#endif
