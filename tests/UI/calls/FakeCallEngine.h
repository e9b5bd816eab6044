#pragma once
// A stand-in for the voip_ calls the engine binding and the call handling make: each call
// is recorded in one journal shared with the fake voice engine, so tests see the order
// across both engines.
#include <string>
#include <vector>

#include "voip.h"

struct FakeCallEngine {
  int initializeResult = 0;
  int audioType = -1;
  int numCalls = -1;
  int preferredFormat = -1;
  int allowedFormats = -1;
  VoipEventCallback callback = nullptr;
  bool threadRunning = false;
};

extern FakeCallEngine g_fakeCallEngine;

// Every call to either engine, in order, as "name(args)".
std::vector<std::string>& EngineJournal();

// Empties the journal and puts the stand-in back to its first state.
void ResetFakeCallEngine();
