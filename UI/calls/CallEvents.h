#pragma once
#include <windows.h>

#include "voip.h"

class CallView;

// The application's handling of call events. The engine calls IaxEventCallback on its
// processing thread (under its lock) and, for the application's own engine calls, on the UI
// thread. The callback itself writes only the registration result the sign-in waits for;
// every other effect of an event is one unit of work done on the UI thread, in the order
// the events came: at once when the callback runs there, else after WM_CALL_EVENTS.

// Posted to the main window when events wait; its handler calls DeliverCallEvents.
constexpr UINT WM_CALL_EVENTS = WM_USER + 10;

// The window the events show on, attached before the main window takes events. Until one
// is, the events wait; what runs meanwhile changes the call state and reaches the engine,
// and shows nothing.
void AttachCallView(CallView* view);

// Installed by StartEngine; 1 for levels events, 0 for the others.
int IaxEventCallback(VoipEvent event);

// Handles every waiting event, oldest first, each to its end before the next (an event
// raised while one is handled waits its turn). UI thread.
void DeliverCallEvents();

// The window's reaction to a state event of call 0. UI thread; result 0.
int HandleStateEvent(VoipStateEvent event);

// On the UI thread, while an incoming call rings (g_IncomingCall).
void AcceptIncomingCall();
void RejectIncomingCall();

// Ends the Dial button's ring animation of the call that rang in.
void StopRingAnimation();
