// A scripted WinMM mixer behind the six calls the stream mixer uses. Every handle opens the
// same device; control ids are chosen by the test and unique within it.
#pragma once

#include <string>
#include <vector>

#include "stream_mixer.h"

namespace fake_mixer {

struct Control {
  DWORD id;
  DWORD type;
  std::string name;
  DWORD value = 0;
  bool failRead = false;
};

struct Line {
  DWORD id;
  DWORD type;  // component type
  std::string name;
  std::vector<Control> controls;
};

struct Device {
  bool failOpen = false;
  bool hasRecording = true;
  Line recording;                  // the recording destination; a MUX here selects a source
  std::vector<Line> sources;       // its sources, in order
  std::vector<LONG> muxFlags;      // one per source
  bool failListText = false;
  bool hasSpeakers = true;
  Line speakers;
  bool hasWaveOut = true;
  Line waveOut;
};

extern Device device;
extern int opens;
extern int closes;
extern std::vector<DWORD> openFlags;

// Recording with a multiplexer over Microphone (volume 101, switch "Mic Boost" 102),
// Line In (111) and CD Audio (121); speakers volume 201, wave-out volume 211.
Device typical();
void reset();
Control *control(DWORD id);
const StreamMixerCalls *calls();

}  // namespace fake_mixer
