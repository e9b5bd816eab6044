// The engine's audio driver: one record of operations and state that voip_initialize fills
// once, with two implementations: the sound-card driver over PortAudio (padrv_*) and the file
// driver (filedrv_*), which writes received audio to a file and captures nothing.
//
// Samples are 16-bit mono at 8000 Hz. Levels are 0.0-1.0, -1.0 when unknown. Results are 0
// for success unless an operation says otherwise. The operations are not thread-safe: their
// caller (the engine, under its lock) owns the record; only the sound library's own thread
// runs beside them, inside the driver.
#pragma once

#include <stdio.h>

// AudioDevice capability bits.
#define AUDIO_DEVICE_INPUT 1
#define AUDIO_DEVICE_OUTPUT 2
#define AUDIO_DEVICE_RING 4
#define AUDIO_DEVICE_DEFAULT_INPUT 8
#define AUDIO_DEVICE_DEFAULT_OUTPUT 16
#define AUDIO_DEVICE_DEFAULT_RING 32

// One sound device, in PortAudio's device order.
struct AudioDevice {
  const char *name;  // owned by PortAudio, valid for the life of the process
  int capabilities;
  int deviceId;  // PortAudio's device number
};

// A sound mixed into the output.
struct SoundEntry {
  short *samples;
  int length;       // samples
  int owned;        // non-zero: the driver free()s samples (from malloc) when the sound ends
  int channel;      // 0 speaker, 1 ring
  int repeatCount;  // further plays after the first; negative repeats until stopped
  int position;     // next sample to mix
  int id;
  SoundEntry *next;
};

struct AudioDriver {
  AudioDevice *devices;  // sound-card driver only
  int numDevices;

  // Set by the owner before initialize. post_text hands a text event (the engine's text
  // type) to the application; filters gives the engine's filter word, whose echo bit asks
  // for an echo reference of the played audio. Either may be absent.
  void (*post_text)(int type, const char *text);
  int (*filters)(void);
  void *state;  // the driver's own, made by initialize, freed by destroy

  int (*initialize)(AudioDriver *d);
  int (*destroy)(AudioDriver *d);
  int (*select_devices)(AudioDriver *d, int input, int output, int ring);
  int (*selected_devices)(AudioDriver *d, int *input, int *output, int *ring);
  int (*start)(AudioDriver *d);
  int (*stop)(AudioDriver *d);
  // Hands over count samples for playback.
  int (*output)(AudioDriver *d, short *samples, int count);
  // Asks for *count samples; on return *count is the number delivered (all or 0).
  int (*input)(AudioDriver *d, short *buffer, int *count);
  double (*input_level_get)(AudioDriver *d);
  double (*output_level_get)(AudioDriver *d);
  int (*input_level_set)(AudioDriver *d, double level);  // -1 when there is no control
  int (*output_level_set)(AudioDriver *d, double level);
  // The sound is copied; its id, or -1 when it could not be queued.
  int (*play_sound)(AudioDriver *d, SoundEntry *sound, int ring);
  int (*stop_sound)(AudioDriver *d, int id);  // 1 when no such sound
  int (*mic_boost_get)(AudioDriver *d);  // 0 or 1, -1 when unknown
  int (*mic_boost_set)(AudioDriver *d, int on);  // non-zero when it could not be set
};

// The sound-card driver: fills the table, opens PortAudio and the streams once to set a
// usable recording level. 0, or PortAudio's error number. A record initialized before is
// destroyed first.
int padrv_initialize(AudioDriver *d);

// The file driver: fills the table (no boost operations).
int filedrv_initialize(AudioDriver *d);
void filedrv_set_files(FILE *input, FILE *output);
