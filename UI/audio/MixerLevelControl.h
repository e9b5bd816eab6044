#pragma once
#include "MixerApi.h"
#include "VoiceEngineCore.h"

// The voice engine's levels on the WinMM mixers: the speaker level is the speakers line's
// volume on the given mixer (the system's playback volume), the microphone level the
// recording line's volume (or, where that line has none, its microphone source's) on the
// first mixer that has a recording line. Levels 0-255 are scaled onto each control's range. Every call opens the mixer
// and closes it again, so a device replaced while the dialer runs is simply found anew.
class MixerLevelControl : public VoiceLevelControl {
public:
  explicit MixerLevelControl(const MixerApi& api = SystemMixerApi(), UINT mixerId = 0);

  bool GetSpeakerLevel(unsigned& level) override;
  bool SetSpeakerLevel(unsigned level) override;
  bool GetMicLevel(unsigned& level) override;
  bool SetMicLevel(unsigned level) override;

private:
  enum class Line { Speakers, Microphone };
  bool Access(Line line, unsigned& level, bool set);
  bool AccessOn(UINT mixerId, Line line, unsigned& level, bool set, bool* found = nullptr);

  const MixerApi& m_api;
  UINT m_mixerId;
};
