// The sound-card driver: PortAudio callback streams at 8000 samples a second in 10-ms
// buffers, two byte rings between the stream thread and the engine, sounds mixed into the
// output, and levels and microphone boost through the stream mixers.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "audio_driver.h"
#include "pa18.h"
#include "padrv_internal.h"
#include "platform.h"
#include "stream_mixer.h"

using namespace pa18;

// The engine's side: text events to the application, and its filter word.
void voip_post_text(int type, const char *format, ...);
int voip_get_filters(void);

namespace {

const int kTextFatal = 4;   // the sound device is unusable
const int kFilterEcho = 4;  // keep an echo reference of the played audio
const char kUnusableText[] =
    "voip audio: Can't open Audio Device, we tried 5 times.  Perhaps you do not have an "
    "input or output device?";

const double kRate = 8000;
const unsigned long kFrames = 80;  // 10 ms
const long kRingBytes = 8192;
const int kMaxFailedOpens = 5;
const long kBacklogBytes = 1280;  // 80 ms of output
// Callback buffers are worked through in pieces of this many frames.
const int kChunk = 160;

struct PadrvState {
  int inputId, outputId, ringId;
  PortAudioStream *mainStream;    // duplex, or input only
  PortAudioStream *outputStream;  // the main stream when duplex
  PortAudioStream *ringStream;
  int duplex;
  int stereoInput;
  std::atomic<int> separateRing;
  int running;

  RingBuffer inputRing, outputRing, echoRing;
  char inputData[kRingBytes], outputData[kRingBytes], echoData[kRingBytes];
  long outputAverage;

  PlatMutex soundLock;
  SoundEntry *sounds;    // newest first
  SoundEntry *finished;  // ended in a callback; freed on the engine's side
  int nextSoundId;

  StreamMixer *inputMixer, *outputMixer;
  int32_t dcAccumulator;
  int failedOpens;
  int unusableReported;
};

PadrvState g_pa;
bool g_lockMade = false;

void FreeEntry(SoundEntry *e) {
  if (e->owned) free(e->samples);
  free(e);
}

// Unlinks a whole list under the sound lock and frees it outside; never on the stream thread.
void FreeSoundList(SoundEntry **list) {
  plat_mutex_lock(&g_pa.soundLock);
  SoundEntry *e = *list;
  *list = nullptr;
  plat_mutex_unlock(&g_pa.soundLock);
  while (e) {
    SoundEntry *next = e->next;
    FreeEntry(e);
    e = next;
  }
}

// Frees the sounds the callbacks have finished.
void ReclaimFinished() { FreeSoundList(&g_pa.finished); }

// Floor division by 2^n, also for negative values.
inline int64_t ShiftDown(int64_t v, int n) { return v >= 0 ? v >> n : -((-v - 1) >> n) - 1; }

inline short Saturate16(int64_t v) {
  return static_cast<short>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

void CloseStream(PortAudioStream **s) {
  if (!*s) return;
  Pa_AbortStream(*s);
  Pa_CloseStream(*s);
  *s = nullptr;
}

void CloseMainStreams() {
  CloseStream(&g_pa.mainStream);
  if (!g_pa.duplex) CloseStream(&g_pa.outputStream);
  g_pa.outputStream = nullptr;
}

}  // namespace

// Removes a constant offset (time constant 16384 samples, about 2 s).
void padrv_input_filter(short *samples, int count) {
  int64_t a = g_pa.dcAccumulator;
  for (int i = 0; i < count; ++i) {
    int64_t x = samples[i];
    a += ShiftDown(x * 32768 - a, 14);
    samples[i] = Saturate16(x - ShiftDown(a, 15));
  }
  g_pa.dcAccumulator = static_cast<int32_t>(a);
}

// Adds mono samples to the left channel of stereo frames; the result goes to both.
void padrv_mix_samples(short *stereo, const short *samples, int frames) {
  for (int i = 0; i < frames; ++i) {
    int sum = stereo[2 * i] + samples[i];
    if (sum >= 32768) sum = 32766;
    else if (sum < -32767) sum = -32766;
    stereo[2 * i] = stereo[2 * i + 1] = static_cast<short>(sum);
  }
}

void padrv_mix_sounds(short *stereo, int frames, int channel) {
  plat_mutex_lock(&g_pa.soundLock);
  SoundEntry **link = &g_pa.sounds;
  while (*link) {
    SoundEntry *e = *link;
    if (e->channel != channel) {
      link = &e->next;
      continue;
    }
    bool done = false;
    int filled = 0;
    for (;;) {
      if (e->position >= e->length) {
        // An empty sound would otherwise restart for ever without filling anything.
        if (e->repeatCount == 0 || e->length <= 0 || !e->samples) {
          done = true;
          break;
        }
        e->position = 0;
        if (e->repeatCount > 0) --e->repeatCount;
      }
      if (filled >= frames) break;
      int n = e->length - e->position;
      if (n > frames - filled) n = frames - filled;
      padrv_mix_samples(stereo + 2 * filled, e->samples + e->position, n);
      filled += n;
      e->position += n;
    }
    if (done) {
      *link = e->next;
      e->next = g_pa.finished;
      g_pa.finished = e;
    } else {
      link = &e->next;
    }
  }
  plat_mutex_unlock(&g_pa.soundLock);
}

int padrv_stream_callback(void *inputBuffer, void *outputBuffer, unsigned long framesPerBuffer,
                          PaTimestamp, void *) {
  const int frames = static_cast<int>(framesPerBuffer);
  short mono[kChunk];
  if (outputBuffer) {
    short *out = static_cast<short *>(outputBuffer);
    for (int done = 0; done < frames;) {
      int n = frames - done < kChunk ? frames - done : kChunk;
      long got = RingBuffer_Read(&g_pa.outputRing, mono, n * 2) / 2;
      for (int i = static_cast<int>(got); i < n; ++i) mono[i] = 0;
      for (int i = 0; i < n; ++i) out[2 * (done + i)] = out[2 * (done + i) + 1] = mono[i];
      done += n;
    }
    padrv_mix_sounds(out, frames, 0);
    if (!g_pa.separateRing.load(std::memory_order_acquire)) padrv_mix_sounds(out, frames, 1);
    if (voip_get_filters() & kFilterEcho) {
      for (int done = 0; done < frames;) {
        int n = frames - done < kChunk ? frames - done : kChunk;
        for (int i = 0; i < n; ++i) mono[i] = out[2 * (done + i)];
        RingBuffer_Write(&g_pa.echoRing, mono, n * 2);
        done += n;
      }
    }
  }
  if (inputBuffer) {
    const short *in = static_cast<const short *>(inputBuffer);
    const int channels = g_pa.stereoInput ? 2 : 1;
    for (int done = 0; done < frames;) {
      int n = frames - done < kChunk ? frames - done : kChunk;
      for (int i = 0; i < n; ++i) mono[i] = in[channels * (done + i)];
      padrv_input_filter(mono, n);
      RingBuffer_Write(&g_pa.inputRing, mono, n * 2);
      done += n;
    }
  }
  return 0;
}

int padrv_ring_callback(void *, void *outputBuffer, unsigned long framesPerBuffer, PaTimestamp,
                        void *) {
  if (!outputBuffer) return 0;
  short *out = static_cast<short *>(outputBuffer);
  memset(out, 0, framesPerBuffer * 2 * sizeof(short));
  padrv_mix_sounds(out, static_cast<int>(framesPerBuffer), 1);
  return 0;
}

int padrv_scan_devices(AudioDriver *d) {
  free(d->devices);
  d->devices = nullptr;
  d->numDevices = 0;
  int count = Pa_CountDevices();
  if (count <= 0) return 0;
  d->devices = static_cast<AudioDevice *>(calloc(count, sizeof(AudioDevice)));
  if (!d->devices) return -1;
  const PaDeviceID defIn = Pa_GetDefaultInputDeviceID();
  const PaDeviceID defOut = Pa_GetDefaultOutputDeviceID();
  for (int id = 0; id < count; ++id) {
    AudioDevice &dev = d->devices[id];
    const PaDeviceInfo *info = Pa_GetDeviceInfo(id);
    dev.name = info && info->name ? info->name : "";
    dev.deviceId = id;
    dev.capabilities = 0;
    if (info && info->maxInputChannels > 0) dev.capabilities |= AUDIO_DEVICE_INPUT;
    if (info && info->maxOutputChannels > 0)
      dev.capabilities |= AUDIO_DEVICE_OUTPUT | AUDIO_DEVICE_RING;
    if (id == defIn) dev.capabilities |= AUDIO_DEVICE_DEFAULT_INPUT;
    if (id == defOut) dev.capabilities |= AUDIO_DEVICE_DEFAULT_OUTPUT | AUDIO_DEVICE_DEFAULT_RING;
  }
  d->numDevices = count;
  return 0;
}

int padrv_open_streams() {
  g_pa.mainStream = g_pa.outputStream = nullptr;
  PaError err = Pa_OpenStream(&g_pa.mainStream, g_pa.inputId, 2, paInt16, nullptr, g_pa.outputId,
                              2, paInt16, nullptr, kRate, kFrames, 0, paNoFlag,
                              padrv_stream_callback, nullptr);
  if (err == paNoError) {
    g_pa.duplex = 1;
    g_pa.stereoInput = 1;
    g_pa.outputStream = g_pa.mainStream;
    return 0;
  }
  err = Pa_OpenStream(&g_pa.mainStream, g_pa.inputId, 1, paInt16, nullptr, g_pa.outputId, 2,
                      paInt16, nullptr, kRate, kFrames, 0, paNoFlag, padrv_stream_callback,
                      nullptr);
  if (err == paNoError) {
    g_pa.duplex = 1;
    g_pa.stereoInput = 0;
    g_pa.outputStream = g_pa.mainStream;
    return 0;
  }
  g_pa.duplex = 0;
  g_pa.stereoInput = 1;
  err = Pa_OpenStream(&g_pa.mainStream, g_pa.inputId, 2, paInt16, nullptr, paNoDevice, 0,
                      paInt16, nullptr, kRate, kFrames, 0, paNoFlag, padrv_stream_callback,
                      nullptr);
  if (err != paNoError) {
    g_pa.mainStream = nullptr;
    fprintf(stderr, "PortAudio error at %s: %s\n", "opening separate input stream",
            Pa_GetErrorText(err));
    return -1;
  }
  err = Pa_OpenStream(&g_pa.outputStream, paNoDevice, 0, paInt16, nullptr, g_pa.outputId, 2,
                      paInt16, nullptr, kRate, kFrames, 0, paNoFlag, padrv_stream_callback,
                      nullptr);
  if (err != paNoError) {
    g_pa.outputStream = nullptr;
    fprintf(stderr, "PortAudio error at %s: %s\n", "opening separate output stream",
            Pa_GetErrorText(err));
    CloseStream(&g_pa.mainStream);
    return -1;
  }
  return 0;
}

int padrv_open_ring_stream() {
  PaError err = Pa_OpenStream(&g_pa.ringStream, paNoDevice, 0, paInt16, nullptr, g_pa.ringId, 2,
                              paInt16, nullptr, kRate, kFrames, 0, paNoFlag,
                              padrv_ring_callback, nullptr);
  if (err != paNoError) {
    g_pa.ringStream = nullptr;
    fprintf(stderr, "PortAudio error at %s: %s\n", "opening separate ring stream",
            Pa_GetErrorText(err));
    return -1;
  }
  return 0;
}

int padrv_start(AudioDriver *) {
  if (g_pa.running) return 0;
  ReclaimFinished();
  mixer_close(g_pa.inputMixer);
  mixer_close(g_pa.outputMixer);
  g_pa.inputMixer = g_pa.outputMixer = nullptr;

  if (g_pa.failedOpens >= kMaxFailedOpens) {
    // Once per episode: the engine asks again on every 5-ms pass.
    if (!g_pa.unusableReported) {
      g_pa.unusableReported = 1;
      voip_post_text(kTextFatal, "%s", kUnusableText);
    }
    return -1;
  }
  if (padrv_open_streams() != 0) {
    ++g_pa.failedOpens;
    return -1;
  }
  // A stream that opens but will not start counts as a failed opening, and is closed.
  if (Pa_StartStream(g_pa.mainStream) != paNoError) {
    CloseMainStreams();
    ++g_pa.failedOpens;
    return -1;
  }
  g_pa.inputMixer = mixer_open(g_pa.mainStream);
  if (!g_pa.duplex) {
    if (Pa_StartStream(g_pa.outputStream) != paNoError) {
      Pa_StopStream(g_pa.mainStream);
      CloseMainStreams();
      mixer_close(g_pa.inputMixer);
      g_pa.inputMixer = nullptr;
      ++g_pa.failedOpens;
      return -1;
    }
    g_pa.outputMixer = mixer_open(g_pa.outputStream);
  }
  g_pa.failedOpens = 0;

  int separate = g_pa.ringId != g_pa.outputId;
  if (separate) {
    if (padrv_open_ring_stream() != 0) {
      separate = 0;
    } else if (Pa_StartStream(g_pa.ringStream) != paNoError) {
      CloseStream(&g_pa.ringStream);
      separate = 0;
    }
  }
  g_pa.separateRing.store(separate, std::memory_order_release);

  if (g_pa.inputMixer) {
    mixer_select_input_source(g_pa.inputMixer, "microphone");
    mixer_set_mic_boost(g_pa.inputMixer, 0);
  }
  g_pa.running = 1;
  return 0;
}

int padrv_stop(AudioDriver *) {
  ReclaimFinished();
  if (!g_pa.running) return 0;
  plat_mutex_lock(&g_pa.soundLock);
  const bool playing = g_pa.sounds != nullptr;
  plat_mutex_unlock(&g_pa.soundLock);
  if (playing) return 0;
  CloseMainStreams();
  CloseStream(&g_pa.ringStream);
  g_pa.running = 0;
  return 0;
}

int padrv_destroy(AudioDriver *) { return 0; }

int padrv_select_devices(AudioDriver *d, int input, int output, int ring) {
  g_pa.inputId = input;
  g_pa.outputId = output;
  g_pa.ringId = ring;
  if (g_pa.running) {
    padrv_stop(d);
    padrv_start(d);
  }
  return 0;
}

int padrv_selected_devices(AudioDriver *, int *input, int *output, int *ring) {
  *input = g_pa.inputId;
  *output = g_pa.outputId;
  *ring = g_pa.ringId;
  return 0;
}

int padrv_output(AudioDriver *, short *samples, int count) {
  const long queued = RingBuffer_GetReadAvailable(&g_pa.outputRing);
  g_pa.outputAverage = (9 * g_pa.outputAverage + queued) / 10;
  // Bounds the playback delay: whole frames are dropped while the backlog stays long.
  if (queued > kBacklogBytes && g_pa.outputAverage > kBacklogBytes) return 0;
  if (!samples || count <= 0) return 0;
  const long bytes = static_cast<long>(count) * 2;
  if (RingBuffer_GetWriteAvailable(&g_pa.outputRing) < bytes) fputs("O", stderr);
  RingBuffer_Write(&g_pa.outputRing, samples, bytes);
  return 0;
}

int padrv_input(AudioDriver *, short *buffer, int *count) {
  const long bytes = static_cast<long>(*count) * 2;
  if (*count <= 0 || RingBuffer_GetReadAvailable(&g_pa.inputRing) < bytes) {
    *count = 0;
    return 0;
  }
  RingBuffer_Read(&g_pa.inputRing, buffer, bytes);
  return 0;
}

double padrv_input_level_get(AudioDriver *) {
  if (!g_pa.inputMixer || mixer_input_source_count(g_pa.inputMixer) == 0) return -1.0;
  return mixer_get_input_volume(g_pa.inputMixer);
}

int padrv_input_level_set(AudioDriver *, double level) {
  if (!g_pa.inputMixer || mixer_input_source_count(g_pa.inputMixer) == 0) return -1;
  mixer_set_input_volume(g_pa.inputMixer, static_cast<float>(level));
  return 0;
}

// A duplex stream's mixer carries both sides.
static StreamMixer *OutputSideMixer() {
  return g_pa.outputMixer ? g_pa.outputMixer : g_pa.inputMixer;
}

double padrv_output_level_get(AudioDriver *) {
  StreamMixer *m = OutputSideMixer();
  if (!m) return -1.0;
  return mixer_get_output_volume(m, mixer_output_volume_index(m));
}

int padrv_output_level_set(AudioDriver *, double level) {
  StreamMixer *m = OutputSideMixer();
  if (!m) return -1;
  mixer_set_output_volume(m, mixer_output_volume_index(m), static_cast<float>(level));
  return 0;
}

int padrv_mic_boost_get(AudioDriver *) {
  return g_pa.inputMixer ? mixer_get_mic_boost(g_pa.inputMixer) : -1;
}

int padrv_mic_boost_set(AudioDriver *, int on) {
  return g_pa.inputMixer ? mixer_set_mic_boost(g_pa.inputMixer, on) : -1;
}

int padrv_play_sound(SoundEntry *sound, int ring) {
  if (!sound) return -1;
  SoundEntry *e = static_cast<SoundEntry *>(malloc(sizeof *e));
  if (!e) return -1;
  *e = *sound;
  plat_mutex_lock(&g_pa.soundLock);
  e->channel = ring ? 1 : 0;
  e->id = g_pa.nextSoundId;
  g_pa.nextSoundId = g_pa.nextSoundId == INT32_MAX ? 1 : g_pa.nextSoundId + 1;
  e->position = 0;
  e->next = g_pa.sounds;
  g_pa.sounds = e;
  const int id = e->id;
  plat_mutex_unlock(&g_pa.soundLock);
  ReclaimFinished();
  if (!g_pa.running) padrv_start(nullptr);
  return id;
}

int padrv_stop_sound(int id) {
  plat_mutex_lock(&g_pa.soundLock);
  SoundEntry **link = &g_pa.sounds;
  while (*link && (*link)->id != id) link = &(*link)->next;
  SoundEntry *e = *link;
  if (e) *link = e->next;
  plat_mutex_unlock(&g_pa.soundLock);
  if (!e) return 1;
  FreeEntry(e);
  return 0;
}

int padrv_initialize(AudioDriver *d) {
  // Runs once in the dialer; a later call (tests) starts again from a clean state.
  if (g_lockMade) {
    FreeSoundList(&g_pa.sounds);
    padrv_stop(d);
  }
  mixer_close(g_pa.inputMixer);
  mixer_close(g_pa.outputMixer);
  g_pa.inputMixer = g_pa.outputMixer = nullptr;
  g_pa.duplex = g_pa.stereoInput = 0;
  g_pa.separateRing.store(0);
  g_pa.outputAverage = 0;
  g_pa.dcAccumulator = 0;
  g_pa.failedOpens = 0;
  g_pa.unusableReported = 0;

  PaError err = Pa_Initialize();
  if (err != paNoError) return err;
  padrv_scan_devices(d);

  d->initialize = padrv_initialize;
  d->destroy = padrv_destroy;
  d->select_devices = padrv_select_devices;
  d->selected_devices = padrv_selected_devices;
  d->start = padrv_start;
  d->stop = padrv_stop;
  d->output = padrv_output;
  d->input = padrv_input;
  d->input_level_get = padrv_input_level_get;
  d->output_level_get = padrv_output_level_get;
  d->input_level_set = padrv_input_level_set;
  d->output_level_set = padrv_output_level_set;
  d->play_sound = padrv_play_sound;
  d->stop_sound = padrv_stop_sound;
  d->mic_boost_get = padrv_mic_boost_get;
  d->mic_boost_set = padrv_mic_boost_set;

  g_pa.inputId = Pa_GetDefaultInputDeviceID();
  g_pa.outputId = g_pa.ringId = Pa_GetDefaultOutputDeviceID();

  if (!g_lockMade) {
    plat_mutex_init(&g_pa.soundLock);
    g_lockMade = true;
  }
  g_pa.sounds = nullptr;
  g_pa.finished = nullptr;
  g_pa.nextSoundId = 1;
  RingBuffer_Init(&g_pa.inputRing, kRingBytes, g_pa.inputData);
  RingBuffer_Init(&g_pa.outputRing, kRingBytes, g_pa.outputData);
  RingBuffer_Init(&g_pa.echoRing, kRingBytes, g_pa.echoData);
  g_pa.running = 0;

  padrv_start(d);
  const double level = padrv_input_level_get(d);
  if (level < 0.5) padrv_input_level_set(d, 0.6);
  padrv_stop(d);
  return 0;
}

void padrv_set_output_average(long bytes) { g_pa.outputAverage = bytes; }
