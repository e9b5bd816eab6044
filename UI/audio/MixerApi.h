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

// Queries on an open mixer that both the speaker page and the engine's levels make.
// The destination line of that component type (speakers, recording).
bool DestinationLine(const MixerApi& api, HMIXEROBJ mixer, DWORD componentType, MIXERLINEA& line);
// The line's volume control.
bool VolumeControlOf(const MixerApi& api, HMIXEROBJ mixer, DWORD lineId, MIXERCONTROLA& control);
// Reads (set false) or writes a control's single unsigned value.
bool ControlValue(const MixerApi& api, HMIXEROBJ mixer, DWORD controlId, DWORD& value, bool set);
