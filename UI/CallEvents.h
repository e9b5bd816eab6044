#pragma once
#include "voip.h"

// The application's handling of call events: the engine's one callback, and answering and
// rejecting the ringing incoming call from the main window.

// Installed by StartEngine; 1 for levels events, 0 for the others.
int IaxEventCallback(VoipEvent event);

// On the UI thread, while an incoming call rings (g_IncomingCall).
void AcceptIncomingCall();
void RejectIncomingCall();
