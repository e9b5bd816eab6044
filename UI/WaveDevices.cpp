/*
 * Lists the wave output and input devices by name, in the order of their WinMM device ids.
 */
#include "WaveDevices.h"

#include <windows.h>
#include <mmsystem.h>

std::vector<std::string> OutputDeviceNames() {
  std::vector<std::string> names;
  const UINT count = waveOutGetNumDevs();
  for (UINT i = 0; i < count; ++i) {
    WAVEOUTCAPSA caps = {};
    // A failed query still adds an empty name, because a name's index is its device id: if device
    // 1 of 3 fails, device 2 stays at index 2.
    names.push_back(waveOutGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR ? caps.szPname
                                                                                 : "");
  }
  return names;
}

std::vector<std::string> InputDeviceNames() {
  std::vector<std::string> names;
  const UINT count = waveInGetNumDevs();
  for (UINT i = 0; i < count; ++i) {
    WAVEINCAPSA caps = {};
    // szPname holds 32 characters with its zero, so longer product names arrive cut.
    names.push_back(waveInGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR ? caps.szPname
                                                                                : "");
  }
  return names;
}
