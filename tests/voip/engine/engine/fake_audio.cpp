#include "fake_audio.h"

#include <math.h>

#include "audio_driver.h"

namespace fake_audio {
static State g_state;
State &state() { return g_state; }
void reset() { g_state = State(); }
void capture_tone(int samples, int amplitude) {
  for (int i = 0; i < samples; i++)
    g_state.capture.push_back((int16_t)(amplitude * sin(2 * M_PI * 1000.0 * i / 8000.0)));
}
}  // namespace fake_audio

using fake_audio::g_state;

static int fd_start(AudioDriver *) {
  g_state.starts++;
  if (g_state.startResult == 0) g_state.running = 1;
  return g_state.startResult;
}
static int fd_stop(AudioDriver *) {
  g_state.stops++;
  g_state.running = 0;
  return 0;
}
static int fd_output(AudioDriver *, short *samples, int count) {
  g_state.played.emplace_back(samples, samples + count);
  return 0;
}
static int fd_input(AudioDriver *, short *buf, int *count) {
  if ((int)g_state.capture.size() < *count) {
    *count = 0;
    return 0;
  }
  for (int i = 0; i < *count; i++) {
    buf[i] = g_state.capture.front();
    g_state.capture.pop_front();
  }
  return 0;
}
static int fd_zero(AudioDriver *) { return 0; }

static int fake_init(AudioDriver *d) {
  d->start = fd_start;
  d->stop = fd_stop;
  d->output = fd_output;
  d->input = fd_input;
  d->destroy = fd_zero;
  return 0;
}

int padrv_initialize(AudioDriver *d) { return fake_init(d); }
int filedrv_initialize(AudioDriver *d) { return fake_init(d); }
