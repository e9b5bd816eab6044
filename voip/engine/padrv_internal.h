// The sound-card driver's inner steps, for its tests and benchmark.
#pragma once

#include "audio_driver.h"
#include "pa18.h"

// The callbacks' user data is the driver record.
int padrv_stream_callback(void *inputBuffer, void *outputBuffer, unsigned long framesPerBuffer,
                          pa18::PaTimestamp outTime, void *userData);
int padrv_ring_callback(void *inputBuffer, void *outputBuffer, unsigned long framesPerBuffer,
                        pa18::PaTimestamp outTime, void *userData);
void padrv_input_filter(AudioDriver *d, short *samples, int count);
void padrv_mix_samples(short *stereo, const short *samples, int frames);
void padrv_mix_sounds(AudioDriver *d, short *stereo, int frames, int channel);
int padrv_start(AudioDriver *d);
int padrv_stop(AudioDriver *d);
// The running average of the output ring's fill, in bytes (tests set it to reach a case).
void padrv_set_output_average(AudioDriver *d, long bytes);
