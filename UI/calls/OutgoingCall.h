#pragma once
#include <windows.h>

#include <string>

class CallView;

// Placing an outgoing call, shared by the Dial button and the buddy tree's Call and Connect.

// Builds the dial string from the signed-in account and the number, refusing with a message
// (owned by owner) one the engine could not take whole. The window shows the call before
// the engine places it, so that an event handled meanwhile finds it; when the engine could
// not place it, the window goes back to idle. True when the call was placed.
bool PlaceOutgoingCall(HWND owner, CallView& view, const std::string& number);

// The voice engine's sending and playout for a call that starts now, as the mute buttons
// allow.
void StartCallMedia();
