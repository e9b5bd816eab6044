#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <string>
#include <vector>

#include "MixerApi.h"

// A scripted stand-in for the system's mixer devices, reached through a MixerApi table.
// Line ids are destination * 256 + source + 1 (0 for the destination itself).
struct FakeMixerLine {
  DWORD componentType;
  std::string name;
  bool hasVolume = true;
  DWORD minimum = 0;
  DWORD maximum = 65535;
  DWORD value = 0;
  std::vector<FakeMixerLine> sources;
};

struct FakeMixerDevice {
  std::vector<FakeMixerLine> destinations;
  int generation = 0;  // bumped when the device is replaced: older handles go stale
};

namespace fake_mixer {
extern std::vector<FakeMixerDevice> devices;
extern int openHandles;
extern int failedCalls;

void Reset();
// A device with a speakers line (0-65535) and a recording line without a volume of its
// own, whose microphone source has one.
FakeMixerDevice TypicalDevice(DWORD speakers, DWORD microphone);
FakeMixerLine* Speakers(int device);
FakeMixerLine* Microphone(int device);
const MixerApi& Api();
}  // namespace fake_mixer
