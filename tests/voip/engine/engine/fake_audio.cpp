/*
 * Replaces both driver initializers with one set of functions that work on a single global State.
 * A test queues samples for the input function, lets the engine run and then reads what was
 * played, counted and noted. Device operations pass through note(), which also records whether the
 * engine lock was held. Call reset() between tests, since the state is shared by all drivers.
 */
#include "fake_audio.h"

#include <math.h>

#include <thread>

#include "audio_driver.h"
#include "voip_internal.h"

namespace fake_audio {
static State g_state;
State &state() { return g_state; }
void reset() { g_state = State(); }
// Adds a 1000 Hz sine at 8000 samples a second, so a period is 8 samples: amplitude 1000 gives 0,
// 707, 1000, 707, 0 and then the negatives.
void capture_tone(int samples, int amplitude) {
  for (int i = 0; i < samples; i++)
    g_state.capture.push_back((int16_t)(amplitude * sin(2 * M_PI * 1000.0 * i / 8000.0)));
}
}  // namespace fake_audio

using fake_audio::g_state;

namespace {

// Another thread tries the engine lock: it fails only while someone, here the caller,
// holds it.
bool engine_lock_held() {
  bool held = false;
  // A separate thread is needed because a critical section lets its owner enter again, so a try by
  // the caller would succeed.
  std::thread probe([&held] {
#ifdef _WIN32
    held = !TryEnterCriticalSection(&voip_lock.cs);
    if (!held) LeaveCriticalSection(&voip_lock.cs);
#else
    held = pthread_mutex_trylock(&voip_lock.m) != 0;
    if (!held) pthread_mutex_unlock(&voip_lock.m);
#endif
  });
  probe.join();
  return held;
}

void note(const char *operation) { g_state.controls.emplace_back(operation, engine_lock_held()); }

int fd_start(AudioDriver *) {
  g_state.starts++;
  // A failed start is counted too but leaves running alone.
  if (g_state.startResult == 0) g_state.running = 1;
  return g_state.startResult;
}
int fd_stop(AudioDriver *) {
  g_state.stops++;
  g_state.running = 0;
  return 0;
}
int fd_output(AudioDriver *, short *samples, int count) {
  g_state.played.emplace_back(samples, samples + count);
  return 0;
}
int fd_input(AudioDriver *, short *buf, int *count) {
  // Too few samples yield none and stay queued: with 100 waiting, a request for 160 sets the count
  // to 0.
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
int fd_zero(AudioDriver *) { return 0; }
int fd_select(AudioDriver *, int, int, int) {
  note("select_devices");
  return 0;
}
int fd_selected(AudioDriver *, int *input, int *output, int *ring) {
  note("selected_devices");
  *input = *output = *ring = 0;
  return 0;
}
double fd_input_level_get(AudioDriver *) {
  note("input_level_get");
  return 0.5;
}
double fd_output_level_get(AudioDriver *) {
  note("output_level_get");
  return 0.5;
}
int fd_input_level_set(AudioDriver *, double) {
  note("input_level_set");
  return 0;
}
int fd_output_level_set(AudioDriver *, double) {
  note("output_level_set");
  return 0;
}
int fd_play_sound(AudioDriver *, SoundEntry *, int) {
  note("play_sound");
  return 1;
}
int fd_stop_sound(AudioDriver *, int) {
  note("stop_sound");
  return 0;
}
int fd_mic_boost_get(AudioDriver *) {
  note("mic_boost_get");
  return 0;
}
int fd_mic_boost_set(AudioDriver *, int) {
  note("mic_boost_set");
  return 0;
}

int fake_init(AudioDriver *d) {
  d->start = fd_start;
  d->stop = fd_stop;
  d->output = fd_output;
  d->input = fd_input;
  d->destroy = fd_zero;
  d->select_devices = fd_select;
  d->selected_devices = fd_selected;
  d->input_level_get = fd_input_level_get;
  d->output_level_get = fd_output_level_get;
  d->input_level_set = fd_input_level_set;
  d->output_level_set = fd_output_level_set;
  d->play_sound = fd_play_sound;
  d->stop_sound = fd_stop_sound;
  d->mic_boost_get = fd_mic_boost_get;
  d->mic_boost_set = fd_mic_boost_set;
  return 0;
}

}  // namespace

int padrv_initialize(AudioDriver *d) { return fake_init(d); }
int filedrv_initialize(AudioDriver *d) { return fake_init(d); }
