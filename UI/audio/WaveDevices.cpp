/*
 * Lists wave device names by asking the system for each index's capabilities, with one template
 * serving both output and input.
 */
#include "WaveDevices.h"

#include <windows.h>
#include <mmsystem.h>

namespace {

template <class Caps, class GetCaps>
std::vector<std::string> DeviceNames(UINT count, GetCaps getCaps) {
  std::vector<std::string> names;
  for (UINT i = 0; i < count; ++i) {
    Caps caps = {};
    // A failed query still adds an empty name, so positions in the list remain device numbers.
    names.push_back(getCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR ? caps.szPname : "");
  }
  return names;
}

}  // namespace

std::vector<std::string> OutputDeviceNames() {
  return DeviceNames<WAVEOUTCAPSA>(waveOutGetNumDevs(), waveOutGetDevCapsA);
}

std::vector<std::string> InputDeviceNames() {
  return DeviceNames<WAVEINCAPSA>(waveInGetNumDevs(), waveInGetDevCapsA);
}
