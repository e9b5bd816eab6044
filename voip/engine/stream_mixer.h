// Recording source, recording level, playback level and microphone boost through the WinMM
// mixer of the very devices an open sound stream uses. Levels are floats from 0.0 to 1.0.
#pragma once

#include "pa18.h"
#include "winmm_mixer_types.h"

#define MIXER_MAX_SOURCES 32
#define MIXER_NAME_LEN 256
// A control id the mixer does not have.
#define MIXER_NO_CONTROL 0xFFFFFFFFu

struct MixerSource {
  char name[MIXER_NAME_LEN];
  DWORD lineId;
  DWORD volumeControl;  // MIXER_NO_CONTROL when none
};

struct StreamMixer {
  HMIXER inputMixer;   // on the stream's wave-in device, or none
  HMIXER outputMixer;  // on the stream's wave-out device, or none
  int sourceCount;
  MixerSource sources[MIXER_MAX_SOURCES];
  int hasMultiplexer;
  DWORD multiplexerControl;
  DWORD inputVolumeControl;
  DWORD masterVolumeControl;
  DWORD waveOutVolumeControl;
};

// The six WinMM mixer calls, replaceable so the logic runs against a fake.
struct StreamMixerCalls {
  MMRESULT(WINAPI *open)(LPHMIXER mixer, UINT id, DWORD_PTR callback, DWORD_PTR instance,
                         DWORD flags);
  MMRESULT(WINAPI *getLineInfo)(HMIXEROBJ mixer, LPMIXERLINEA line, DWORD flags);
  MMRESULT(WINAPI *getLineControls)(HMIXEROBJ mixer, LPMIXERLINECONTROLSA controls,
                                    DWORD flags);
  MMRESULT(WINAPI *getControlDetails)(HMIXEROBJ mixer, LPMIXERCONTROLDETAILS details,
                                      DWORD flags);
  MMRESULT(WINAPI *setControlDetails)(HMIXEROBJ mixer, LPMIXERCONTROLDETAILS details,
                                      DWORD flags);
  MMRESULT(WINAPI *close)(HMIXER mixer);
};
// nullptr restores the system's calls (on other systems: calls that find no mixer).
void mixer_set_calls(const StreamMixerCalls *calls);

StreamMixer *mixer_open(pa18::PortAudioStream *stream);
// The same from the wave handles themselves; either may be none.
StreamMixer *mixer_open_handles(HWAVEIN waveIn, HWAVEOUT waveOut);
void mixer_close(StreamMixer *mixer);

float mixer_get_master_volume(StreamMixer *mixer);
void mixer_set_master_volume(StreamMixer *mixer, float volume);
float mixer_get_wave_volume(StreamMixer *mixer);
void mixer_set_wave_volume(StreamMixer *mixer, float volume);
// 1 when the device has a wave-out volume, else 0 (the master volume).
int mixer_output_volume_index(StreamMixer *mixer);
float mixer_get_output_volume(StreamMixer *mixer, int index);
void mixer_set_output_volume(StreamMixer *mixer, int index, float volume);

int mixer_input_source_count(StreamMixer *mixer);
int mixer_current_input_source(StreamMixer *mixer);
void mixer_set_current_input_source(StreamMixer *mixer, int index);
float mixer_get_input_volume(StreamMixer *mixer);
void mixer_set_input_volume(StreamMixer *mixer, float volume);
// 0 when the first source whose name begins with name is now the current one, else 1.
int mixer_select_input_source(StreamMixer *mixer, const char *name);

int mixer_set_mic_boost(StreamMixer *mixer, int on);
int mixer_get_mic_boost(StreamMixer *mixer);

// 0 when the first n characters of a and b are equal, ignoring letter case.
int mixer_name_prefix_equal(const char *a, const char *b, int n);

// Names the module answers; nothing in the dialer asks for them.
int mixer_count(void);
const char *mixer_name(int index);
int mixer_output_volume_count(void);
const char *mixer_output_volume_name(int index);
const char *mixer_input_source_name(StreamMixer *mixer, int index);
