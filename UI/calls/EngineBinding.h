#pragma once
// Binds the dialer to its two engines: the call engine (voip_ API) and the voice engine.
// StartEngine runs once while the main window initialises, SelectCodec before every call
// and whenever the connection type changes, StopEngine once when the main window closes.

#include "voip.h"

class VoiceEngine;

// What starting the engines takes from the application around it. The main window passes
// the real ones; tests pass fakes.
struct EngineStartHooks {
  VoipEventCallback eventCallback;  // installed as is, just before the processing thread starts
  VoiceEngine* (*createVoiceEngine)();
  void (*log)(const char* line);    // one line of the log file
};

// voip_initialize with the sound card and one call slot, the voice engine and its channel 0
// (kept in g_pVoiceEngine), the codec of g_nConnection, the event callback, the processing
// thread. A voice engine without a channel ends the program.
void StartEngine(const EngineStartHooks& hooks);

#ifdef _WIN32
// StartEngine with CreateVoiceEngine and the application's log file.
void StartEngine(VoipEventCallback eventCallback);
#endif

// Sets the send codec of g_pVoiceEngine and the call engine's only format: "PCMU" and
// mu-law for 0, "G729" (packets of 160 samples) and G.729A for anything else. A codec
// the voice engine does not list or refuses ends the program.
void SelectCodec(int useG729);

// Hangs up the selected call and stops channel 0's playout and sending.
void HangUpAndStopVoice();

// HangUpAndStopVoice, then gives the processing thread one second to send the hang-up and
// asks it to stop. The engine objects stay alive until the process ends.
void StopEngine();

// "FATAL ERROR: <text>" on the standard error stream, then the process exits with code 1.
[[noreturn]] void FatalError(const char* text);
