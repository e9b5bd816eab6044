/*
 * Gives the shared application state its storage and start values; whatever has no initialiser
 * starts zeroed.
 */
#include "AppState.h"

char g_szAccount[kAccountChars];
char g_szPin[kPinChars];
char g_szServer[kAddressChars];
char g_szWebBase[kAddressChars];

int g_bAutoSignin;
int g_bRememberPin;
int g_nConnection = 1;

int g_nMicLevel = 169;
int g_nSpeakerVolume = 43253;
bool g_bMicMuted;
bool g_bSpeakerMuted;

VoiceEngine* g_pVoiceEngine;
