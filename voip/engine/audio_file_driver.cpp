/*
 * Fills an AudioDriver with operations that need no sound hardware: played samples go to a stdio
 * stream, capture delivers nothing, and the other operations are mostly stubs. The streams are
 * file-wide, so all records filled here share them.
 */
#include "audio_driver.h"

#include <stdlib.h>

namespace {

FILE *g_input = nullptr;
FILE *g_output = nullptr;

int filedrv_nothing(AudioDriver *) { return 0; }
int filedrv_select_devices(AudioDriver *, int, int, int) { return 0; }
int filedrv_selected_devices(AudioDriver *, int *input, int *output, int *ring) {
  *input = *output = *ring = 0;
  return 0;
}
int filedrv_output(AudioDriver *, short *samples, int count) {
  // Samples go out raw, without a header: 160 of them add 320 bytes. With no output stream they
  // are dropped.
  if (g_output && samples && count > 0) fwrite(samples, sizeof(short), count, g_output);
  return 0;
}
int filedrv_input(AudioDriver *, short *, int *count) {
  *count = 0;
  return 0;
}
double filedrv_level_get(AudioDriver *) { return -1.0; }
int filedrv_level_set(AudioDriver *, double) { return -1; }
// Nothing is played: an owned sound ends at once.
int filedrv_play_sound(AudioDriver *, SoundEntry *sound, int) {
  if (sound && sound->owned) {
    free(sound->samples);
    // Cleared so that playing the same record again cannot free the buffer twice.
    sound->samples = nullptr;
  }
  return 0;
}
int filedrv_stop_sound(AudioDriver *, int) { return 0; }

}  // namespace

// Nothing here closes the streams; pass a null output before closing the one in use.
void filedrv_set_files(FILE *input, FILE *output) {
  g_input = input;
  g_output = output;
}

int filedrv_initialize(AudioDriver *d) {
  d->devices = nullptr;
  d->numDevices = 0;
  d->initialize = filedrv_initialize;
  d->destroy = filedrv_nothing;
  d->select_devices = filedrv_select_devices;
  d->selected_devices = filedrv_selected_devices;
  d->start = filedrv_nothing;
  d->stop = filedrv_nothing;
  d->output = filedrv_output;
  d->input = filedrv_input;
  d->input_level_get = filedrv_level_get;
  d->output_level_get = filedrv_level_get;
  d->input_level_set = filedrv_level_set;
  d->output_level_set = filedrv_level_set;
  d->play_sound = filedrv_play_sound;
  d->stop_sound = filedrv_stop_sound;
  // Null rather than stubs, so callers must test both before calling.
  d->mic_boost_get = nullptr;
  d->mic_boost_set = nullptr;
  return 0;
}
