#pragma once
#include "MixerApi.h"
#include "VoiceEngineCore.h"

// The voice engine's levels on a WinMM mixer: the speaker level is the speakers line's
// volume (the system's playback volume), the microphone level the recording line's
// microphone volume, or the recording line's own volume where it has no microphone
// source. Levels 0-255 are scaled onto each control's range. Every call opens the mixer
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

  const MixerApi& m_api;
  UINT m_mixerId;
};
