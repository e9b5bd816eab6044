#pragma once

class MixerControl;
class VoiceEngine;

// What the main window's level sliders drive. The level is kept (and saved at close) in
// any case; it is set only when asked and when its side is not muted.
void ApplySpeakerLevel(MixerControl& speakers, int value, bool apply);
void ApplyMicLevel(VoiceEngine* engine, int value, bool apply);
