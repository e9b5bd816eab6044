#pragma once
#include <windows.h>
#include <mmsystem.h>

// The WinMM mixer functions the dialer uses, as a table so that tests can put a fake
// mixer in place of the system's.
struct MixerApi {
  decltype(&::mixerGetNumDevs) getNumDevs;
  decltype(&::mixerOpen) open;
  decltype(&::mixerGetDevCapsA) getDevCaps;
  decltype(&::mixerGetLineInfoA) getLineInfo;
  decltype(&::mixerGetLineControlsA) getLineControls;
  decltype(&::mixerGetControlDetailsA) getControlDetails;
  decltype(&::mixerSetControlDetails) setControlDetails;
  decltype(&::mixerClose) close;
};

const MixerApi& SystemMixerApi();
