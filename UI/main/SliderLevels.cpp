/*
 * Hands a slider's level to the mixer or the voice engine, and records it in its global even while
 * that side is muted or nothing is to be applied.
 */
#include "SliderLevels.h"

#include "AppState.h"
#include "MixerControl.h"
#include "VoiceEngine.h"

void ApplySpeakerLevel(MixerControl& speakers, int value, bool apply) {
  if (apply && !g_bSpeakerMuted) {
    const DWORD volume = static_cast<DWORD>(value);
    // When SetVolume returns false, the same volume goes to ReopenSetVolume.
    if (!speakers.SetVolume(volume, -1))
      speakers.ReopenSetVolume(volume);
  }
  g_nSpeakerVolume = value;
}

void ApplyMicLevel(VoiceEngine* engine, int value, bool apply) {
  if (apply && !g_bMicMuted && engine)
    engine->VE_SetMicVolume(static_cast<unsigned>(value));
  g_nMicLevel = value;
}
