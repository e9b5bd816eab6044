// The sound-card driver: PortAudio callback streams at 8000 samples a second in 10-ms
// buffers, two byte rings between the stream thread and the engine, sounds mixed into the
// output, and levels and microphone boost through the stream mixers.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <new>

#include "audio_driver.h"
#include "pa18.h"
#include "padrv_internal.h"
#include "platform.h"
#include "stream_mixer.h"

using namespace pa18;

namespace {

// Goes out as the first argument of post_text, together with kUnusableText, once padrv_start has
// given up.
const int kTextFatal = 4;   // the sound device is unusable
// Tested against the bits that d->filters() returns on each output callback, so the echo reference
// can be switched while a stream runs.
const int kFilterEcho = 4;  // keep an echo reference of the played audio
const char kUnusableText[] =
    "voip audio: Can't open Audio Device, we tried 5 times.  Perhaps you do not have an "
    "input or output device?";

// Passed to each Pa_OpenStream call in this driver; the durations given in these comments depend
// on it.
const double kRate = 8000;
const unsigned long kFrames = 80;  // 10 ms
// PortAudio's ring buffer needs a power of two here. 8192 bytes are 4096 mono 16-bit samples, or
// 512 ms.
const long kRingBytes = 8192;
const int kMaxFailedOpens = 5;
// 1280 bytes / 2 = 640 samples, and 640 / 8000 = 0.08 s. padrv_output compares both the queue and
// its running average with this.
const long kBacklogBytes = 1280;  // 80 ms of output
// Callback buffers are worked through in pieces of this many frames.
const int kChunk = 160;

// The driver's state, in the record's state pointer; the stream callbacks reach it through
// the record, which PortAudio hands them as user data.
struct PadrvState {
  // Streams take these ids only when they are opened. A ringId equal to outputId means that ring
  // sounds share the main output.
  int inputId, outputId, ringId;
  PortAudioStream *mainStream;    // duplex, or input only
  PortAudioStream *outputStream;  // the main stream when duplex
  PortAudioStream *ringStream;
  // Set by padrv_open_streams. When it is 1, outputStream is the same pointer as mainStream and
  // must not be closed a second time.
  int duplex;
  int stereoInput;
  // Atomic because padrv_start stores it while the main stream is already calling back.
  std::atomic<int> separateRing;
  int running;

  // Each ring has one writer and one reader, which is what lets it work without a lock: the
  // callback fills inputRing and drains outputRing, the engine's side does the reverse.
  RingBuffer inputRing, outputRing, echoRing;
  char inputData[kRingBytes], outputData[kRingBytes], echoData[kRingBytes];
  long outputAverage;

  // Guards both sound lists and the entries in them. The callbacks take it too, so hold it only
  // for short list work, not for allocation, freeing or stream calls.
  PlatMutex soundLock;
  SoundEntry *sounds;    // newest first
  SoundEntry *finished;  // ended in a callback; freed on the engine's side
  int nextSoundId;

  // They stay open after padrv_stop, so levels can still be read and set then; the next start that
  // finds the driver stopped replaces them. With a duplex stream outputMixer stays null.
  StreamMixer *inputMixer, *outputMixer;
  // The estimated offset times 32768. It carries over from one callback buffer to the next.
  int32_t dcAccumulator;
  int failedOpens;
  int unusableReported;
};

// Needs a non-null state, so padrv_initialize must have succeeded and padrv_destroy must not have
// run since.
PadrvState &State(AudioDriver *d) { return *static_cast<PadrvState *>(d->state); }

// An owned sample buffer is released with free(), so whoever sets the owned flag must have got the
// samples from malloc or its kin.
void FreeEntry(SoundEntry *e) {
  if (e->owned) free(e->samples);
  free(e);
}

// Unlinks a whole list under the sound lock and frees it outside; never on the stream thread.
void FreeSoundList(PadrvState &pa, SoundEntry **list) {
  // Once the list head is cleared under the lock, no callback can reach these entries, and the
  // slow freeing need not hold up the stream thread.
  plat_mutex_lock(&pa.soundLock);
  SoundEntry *e = *list;
  *list = nullptr;
  plat_mutex_unlock(&pa.soundLock);
  while (e) {
    SoundEntry *next = e->next;
    FreeEntry(e);
    e = next;
  }
}

// Frees the sounds the callbacks have finished.
void ReclaimFinished(PadrvState &pa) { FreeSoundList(pa, &pa.finished); }

// Floor division by 2^n, also for negative values.
inline int64_t ShiftDown(int64_t v, int n) { return v >= 0 ? v >> n : -((-v - 1) >> n) - 1; }

// Removing an offset can leave the 16-bit range: a sample of -32768 with an offset of 100 gives
// -32868, which is stored as -32768 instead of wrapping to a positive value.
inline short Saturate16(int64_t v) {
  return static_cast<short>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// Aborting drops buffers still waiting to be played instead of playing them out. The pointer is
// cleared, so a second call does nothing.
void CloseStream(PortAudioStream **s) {
  if (!*s) return;
  Pa_AbortStream(*s);
  Pa_CloseStream(*s);
  *s = nullptr;
}

// In duplex mode both pointers name one stream, so only the first is closed and the other is just
// cleared.
void CloseMainStreams(PadrvState &pa) {
  CloseStream(&pa.mainStream);
  if (!pa.duplex) CloseStream(&pa.outputStream);
  pa.outputStream = nullptr;
}

}  // namespace

// Removes a constant offset (time constant 16384 samples, about 2 s).
void padrv_input_filter(AudioDriver *d, short *samples, int count) {
  int64_t a = State(d).dcAccumulator;
  for (int i = 0; i < count; ++i) {
    int64_t x = samples[i];
    // For a constant input of 1000 starting from 0, the first step adds 32768000 / 16384 = 2000.
    // The estimate climbs to just under 32768000 and the output falls from 1000 to 1.
    a += ShiftDown(x * 32768 - a, 14);
    samples[i] = Saturate16(x - ShiftDown(a, 15));
  }
  // The estimate moves towards x * 32768 without passing it, so it stays within 2^30 either way
  // and fits 32 bits.
  State(d).dcAccumulator = static_cast<int32_t>(a);
}

// Adds mono samples to the left channel of stereo frames; the result goes to both.
void padrv_mix_samples(short *stereo, const short *samples, int frames) {
  for (int i = 0; i < frames; ++i) {
    int sum = stereo[2 * i] + samples[i];
    // The sum is an int and cannot overflow. Without the clamp, 30000 + 10000 would wrap to -25536
    // in the cast; here it becomes 32766.
    if (sum >= 32768) sum = 32766;
    else if (sum < -32767) sum = -32766;
    stereo[2 * i] = stereo[2 * i + 1] = static_cast<short>(sum);
  }
}

// Adds the sounds of one channel to a buffer that must already hold audio or silence. It walks the
// list through the link that points at each entry, so removing the first entry works like removing
// a later one.
void padrv_mix_sounds(AudioDriver *d, short *stereo, int frames, int channel) {
  PadrvState &pa = State(d);
  plat_mutex_lock(&pa.soundLock);
  SoundEntry **link = &pa.sounds;
  while (*link) {
    SoundEntry *e = *link;
    if (e->channel != channel) {
      link = &e->next;
      continue;
    }
    bool done = false;
    int filled = 0;
    for (;;) {
      // With 80-frame buffers, a sound of 100 samples and repeatCount 1 plays 80, then 20 + 60
      // after the restart, then the last 40, and ends. A negative repeatCount is not counted down,
      // so such a sound loops until it is stopped.
      if (e->position >= e->length) {
        // An empty sound would otherwise restart for ever without filling anything.
        if (e->repeatCount == 0 || e->length <= 0 || !e->samples) {
          done = true;
          break;
        }
        e->position = 0;
        if (e->repeatCount > 0) --e->repeatCount;
      }
      // Tested after the end of the sound, so one that ends exactly with the buffer is retired in
      // this callback and not in the next.
      if (filled >= frames) break;
      int n = e->length - e->position;
      if (n > frames - filled) n = frames - filled;
      padrv_mix_samples(stereo + 2 * filled, e->samples + e->position, n);
      filled += n;
      e->position += n;
    }
    if (done) {
      *link = e->next;
      // Freeing could stall the stream thread, so the entry is only moved to the finished list,
      // and ReclaimFinished releases it later.
      e->next = pa.finished;
      pa.finished = e;
    } else {
      link = &e->next;
    }
  }
  plat_mutex_unlock(&pa.soundLock);
}

// Serves duplex, input-only and output-only streams alike: a side the stream lacks has a null
// buffer and is skipped. Output frames are always stereo, while input frames follow stereoInput.
int padrv_stream_callback(void *inputBuffer, void *outputBuffer, unsigned long framesPerBuffer,
                          PaTimestamp, void *userData) {
  AudioDriver *d = static_cast<AudioDriver *>(userData);
  PadrvState &pa = State(d);
  const int frames = static_cast<int>(framesPerBuffer);
  short mono[kChunk];
  if (outputBuffer) {
    short *out = static_cast<short *>(outputBuffer);
    for (int done = 0; done < frames;) {
      int n = frames - done < kChunk ? frames - done : kChunk;
      long got = RingBuffer_Read(&pa.outputRing, mono, n * 2) / 2;
      // When the engine has queued too little, the rest of the piece is silence. The buffer must
      // be written in full, because the sounds are added to what it holds.
      for (int i = static_cast<int>(got); i < n; ++i) mono[i] = 0;
      for (int i = 0; i < n; ++i) out[2 * (done + i)] = out[2 * (done + i) + 1] = mono[i];
      done += n;
    }
    padrv_mix_sounds(d, out, frames, 0);
    // Ring sounds play here only while no separate ring stream does. If both mixed them, each
    // callback would advance the same position and the sound would run too fast.
    if (!pa.separateRing.load(std::memory_order_acquire)) padrv_mix_sounds(d, out, frames, 1);
    // Taken after mixing, so the reference holds the sounds as well as the speech. Both channels
    // are equal by now, and the left one is enough.
    if (d->filters && (d->filters() & kFilterEcho)) {
      for (int done = 0; done < frames;) {
        int n = frames - done < kChunk ? frames - done : kChunk;
        for (int i = 0; i < n; ++i) mono[i] = out[2 * (done + i)];
        RingBuffer_Write(&pa.echoRing, mono, n * 2);
        done += n;
      }
    }
  }
  if (inputBuffer) {
    const short *in = static_cast<const short *>(inputBuffer);
    const int channels = pa.stereoInput ? 2 : 1;
    for (int done = 0; done < frames;) {
      int n = frames - done < kChunk ? frames - done : kChunk;
      // Of a stereo input only the left channel is used.
      for (int i = 0; i < n; ++i) mono[i] = in[channels * (done + i)];
      padrv_input_filter(d, mono, n);
      RingBuffer_Write(&pa.inputRing, mono, n * 2);
      done += n;
    }
  }
  return 0;
}

// Plays channel 1 on its own device. The buffer is cleared first because mixing adds to its
// contents.
int padrv_ring_callback(void *, void *outputBuffer, unsigned long framesPerBuffer, PaTimestamp,
                        void *userData) {
  if (!outputBuffer) return 0;
  short *out = static_cast<short *>(outputBuffer);
  memset(out, 0, framesPerBuffer * 2 * sizeof(short));
  padrv_mix_sounds(static_cast<AudioDriver *>(userData), out, static_cast<int>(framesPerBuffer), 1);
  return 0;
}

// Rebuilds the device list, in which the index equals the PortAudio id. A zero or negative device
// count gives an empty list and success; numDevices is set last, so a failed allocation also
// leaves the list empty.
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

// Tries stereo-in duplex, then mono-in duplex, then two one-way streams. duplex and stereoInput
// are set to fit whichever opened, since the callback steps through the input by them. On failure
// both stream pointers are null.
static int padrv_open_streams(AudioDriver *d) {
  PadrvState &pa = State(d);
  pa.mainStream = pa.outputStream = nullptr;
  PaError err = Pa_OpenStream(&pa.mainStream, pa.inputId, 2, paInt16, nullptr, pa.outputId, 2,
                              paInt16, nullptr, kRate, kFrames, 0, paNoFlag,
                              padrv_stream_callback, d);
  if (err == paNoError) {
    pa.duplex = 1;
    pa.stereoInput = 1;
    pa.outputStream = pa.mainStream;
    return 0;
  }
  err = Pa_OpenStream(&pa.mainStream, pa.inputId, 1, paInt16, nullptr, pa.outputId, 2, paInt16,
                      nullptr, kRate, kFrames, 0, paNoFlag, padrv_stream_callback, d);
  if (err == paNoError) {
    pa.duplex = 1;
    pa.stereoInput = 0;
    pa.outputStream = pa.mainStream;
    return 0;
  }
  pa.duplex = 0;
  pa.stereoInput = 1;
  err = Pa_OpenStream(&pa.mainStream, pa.inputId, 2, paInt16, nullptr, paNoDevice, 0, paInt16,
                      nullptr, kRate, kFrames, 0, paNoFlag, padrv_stream_callback, d);
  if (err != paNoError) {
    pa.mainStream = nullptr;
    fprintf(stderr, "PortAudio error at %s: %s\n", "opening separate input stream",
            Pa_GetErrorText(err));
    return -1;
  }
  err = Pa_OpenStream(&pa.outputStream, paNoDevice, 0, paInt16, nullptr, pa.outputId, 2,
                      paInt16, nullptr, kRate, kFrames, 0, paNoFlag, padrv_stream_callback, d);
  if (err != paNoError) {
    pa.outputStream = nullptr;
    fprintf(stderr, "PortAudio error at %s: %s\n", "opening separate output stream",
            Pa_GetErrorText(err));
    // An input stream without its output is not kept, so the caller has nothing to close after a
    // failure.
    CloseStream(&pa.mainStream);
    return -1;
  }
  return 0;
}

static int padrv_open_ring_stream(AudioDriver *d) {
  PadrvState &pa = State(d);
  PaError err = Pa_OpenStream(&pa.ringStream, paNoDevice, 0, paInt16, nullptr, pa.ringId, 2,
                              paInt16, nullptr, kRate, kFrames, 0, paNoFlag,
                              padrv_ring_callback, d);
  if (err != paNoError) {
    pa.ringStream = nullptr;
    fprintf(stderr, "PortAudio error at %s: %s\n", "opening separate ring stream",
            Pa_GetErrorText(err));
    return -1;
  }
  return 0;
}

int padrv_start(AudioDriver *d) {
  PadrvState &pa = State(d);
  // Makes repeated calls harmless: padrv_play_sound and padrv_select_devices can both lead here.
  if (pa.running) return 0;
  ReclaimFinished(pa);
  // These belong to the streams of the last run. They are closed even if this start then fails,
  // and the level functions report -1 from then on.
  mixer_close(pa.inputMixer);
  mixer_close(pa.outputMixer);
  pa.inputMixer = pa.outputMixer = nullptr;

  if (pa.failedOpens >= kMaxFailedOpens) {
    // Once per episode: the engine asks again on every 5-ms pass.
    if (!pa.unusableReported) {
      pa.unusableReported = 1;
      if (d->post_text) d->post_text(kTextFatal, kUnusableText);
    }
    return -1;
  }
  // Not running: no stream is open, so no callback can touch the rings while they are
  // emptied. Audio left from the last run must not reach the next call.
  RingBuffer_Flush(&pa.inputRing);
  RingBuffer_Flush(&pa.outputRing);
  if (padrv_open_streams(d) != 0) {
    ++pa.failedOpens;
    return -1;
  }
  // A stream that opens but will not start counts as a failed opening, and is closed.
  if (Pa_StartStream(pa.mainStream) != paNoError) {
    CloseMainStreams(pa);
    ++pa.failedOpens;
    return -1;
  }
  // On a duplex stream this mixer covers input and output; otherwise the output stream gets its
  // own below.
  pa.inputMixer = mixer_open(pa.mainStream);
  if (!pa.duplex) {
    if (Pa_StartStream(pa.outputStream) != paNoError) {
      Pa_StopStream(pa.mainStream);
      CloseMainStreams(pa);
      mixer_close(pa.inputMixer);
      pa.inputMixer = nullptr;
      ++pa.failedOpens;
      return -1;
    }
    pa.outputMixer = mixer_open(pa.outputStream);
  }
  // Only failures in a row count. After five of them the streams are not tried again until
  // padrv_initialize builds a new state.
  pa.failedOpens = 0;

  // A ring device that cannot be opened or started is no error: the ring sounds then go through
  // the main output.
  int separate = pa.ringId != pa.outputId;
  if (separate) {
    if (padrv_open_ring_stream(d) != 0) {
      separate = 0;
    } else if (Pa_StartStream(pa.ringStream) != paNoError) {
      CloseStream(&pa.ringStream);
      separate = 0;
    }
  }
  pa.separateRing.store(separate, std::memory_order_release);

  if (pa.inputMixer) {
    mixer_select_input_source(pa.inputMixer, "microphone");
    mixer_set_mic_boost(pa.inputMixer, 0);
  }
  pa.running = 1;
  return 0;
}

// Returns 0 also when it leaves the streams open because a sound is still listed. A sound that
// loops without end therefore keeps them open until it is stopped.
int padrv_stop(AudioDriver *d) {
  PadrvState &pa = State(d);
  ReclaimFinished(pa);
  if (!pa.running) return 0;
  plat_mutex_lock(&pa.soundLock);
  const bool playing = pa.sounds != nullptr;
  // Released before the streams are closed: a callback may be waiting for this lock while closing
  // waits for the callback.
  plat_mutex_unlock(&pa.soundLock);
  if (playing) return 0;
  CloseMainStreams(pa);
  CloseStream(&pa.ringStream);
  pa.running = 0;
  return 0;
}

// Closes everything, also with sounds playing, and frees the state and the device list.
static int padrv_destroy(AudioDriver *d) {
  // Lets padrv_initialize call this first on a record that has no state yet.
  if (!d->state) return 0;
  PadrvState &pa = State(d);
  // The streams go first. After that no callback can use the lists, the lock or the rings that are
  // freed below.
  CloseMainStreams(pa);
  CloseStream(&pa.ringStream);
  mixer_close(pa.inputMixer);
  mixer_close(pa.outputMixer);
  FreeSoundList(pa, &pa.sounds);
  ReclaimFinished(pa);
  plat_mutex_destroy(&pa.soundLock);
  delete &pa;
  d->state = nullptr;
  free(d->devices);
  d->devices = nullptr;
  d->numDevices = 0;
  return 0;
}

static int padrv_select_devices(AudioDriver *d, int input, int output, int ring) {
  PadrvState &pa = State(d);
  pa.inputId = input;
  pa.outputId = output;
  pa.ringId = ring;
  // Open streams keep their devices, so a running driver has to stop and start to take up the new
  // ids.
  if (pa.running) {
    padrv_stop(d);
    padrv_start(d);
  }
  return 0;
}

static int padrv_selected_devices(AudioDriver *d, int *input, int *output, int *ring) {
  PadrvState &pa = State(d);
  *input = pa.inputId;
  *output = pa.outputId;
  *ring = pa.ringId;
  return 0;
}

static int padrv_output(AudioDriver *d, short *samples, int count) {
  PadrvState &pa = State(d);
  const long queued = RingBuffer_GetReadAvailable(&pa.outputRing);
  // With 2000 bytes queued at each call, an average of 0 goes to 200, 380, 542 and passes 1280 at
  // the tenth call. A short burst is therefore still played, and only a lasting backlog drops
  // frames.
  pa.outputAverage = (9 * pa.outputAverage + queued) / 10;
  // Bounds the playback delay: whole frames are dropped while the backlog stays long.
  if (queued > kBacklogBytes && pa.outputAverage > kBacklogBytes) return 0;
  if (!samples || count <= 0) return 0;
  const long bytes = static_cast<long>(count) * 2;
  if (RingBuffer_GetWriteAvailable(&pa.outputRing) < bytes) fputs("O", stderr);
  RingBuffer_Write(&pa.outputRing, samples, bytes);
  return 0;
}

static int padrv_input(AudioDriver *d, short *buffer, int *count) {
  PadrvState &pa = State(d);
  const long bytes = static_cast<long>(*count) * 2;
  // All or nothing: a request for 80 samples needs 160 bytes. With fewer in the ring, count
  // becomes 0 and the audio stays there for a later call.
  if (*count <= 0 || RingBuffer_GetReadAvailable(&pa.inputRing) < bytes) {
    *count = 0;
    return 0;
  }
  RingBuffer_Read(&pa.inputRing, buffer, bytes);
  return 0;
}

static double padrv_input_level_get(AudioDriver *d) {
  StreamMixer *m = State(d).inputMixer;
  if (!m || mixer_input_source_count(m) == 0) return -1.0;
  return mixer_get_input_volume(m);
}

static int padrv_input_level_set(AudioDriver *d, double level) {
  StreamMixer *m = State(d).inputMixer;
  if (!m || mixer_input_source_count(m) == 0) return -1;
  mixer_set_input_volume(m, static_cast<float>(level));
  return 0;
}

// A duplex stream's mixer carries both sides.
static StreamMixer *OutputSideMixer(AudioDriver *d) {
  PadrvState &pa = State(d);
  return pa.outputMixer ? pa.outputMixer : pa.inputMixer;
}

static double padrv_output_level_get(AudioDriver *d) {
  StreamMixer *m = OutputSideMixer(d);
  if (!m) return -1.0;
  return mixer_get_output_volume(m, mixer_output_volume_index(m));
}

static int padrv_output_level_set(AudioDriver *d, double level) {
  StreamMixer *m = OutputSideMixer(d);
  if (!m) return -1;
  mixer_set_output_volume(m, mixer_output_volume_index(m), static_cast<float>(level));
  return 0;
}

static int padrv_mic_boost_get(AudioDriver *d) {
  StreamMixer *m = State(d).inputMixer;
  return m ? mixer_get_mic_boost(m) : -1;
}

static int padrv_mic_boost_set(AudioDriver *d, int on) {
  StreamMixer *m = State(d).inputMixer;
  return m ? mixer_set_mic_boost(m, on) : -1;
}

// The driver keeps its own copy of the entry, but the sample pointer is shared, so the samples
// must outlive the sound. The id is returned even if the start fails; the sound then waits in the
// list for a later start.
static int padrv_play_sound(AudioDriver *d, SoundEntry *sound, int ring) {
  if (!sound) return -1;
  PadrvState &pa = State(d);
  SoundEntry *e = static_cast<SoundEntry *>(malloc(sizeof *e));
  if (!e) return -1;
  *e = *sound;
  plat_mutex_lock(&pa.soundLock);
  e->channel = ring ? 1 : 0;
  e->id = pa.nextSoundId;
  // Ids begin at 1 and go back to 1 after the largest int, so they do not collide with the -1 that
  // reports failure.
  pa.nextSoundId = pa.nextSoundId == INT32_MAX ? 1 : pa.nextSoundId + 1;
  e->position = 0;
  e->next = pa.sounds;
  pa.sounds = e;
  // Copied under the lock, because once it is released a callback may finish the entry and
  // ReclaimFinished may free it.
  const int id = e->id;
  plat_mutex_unlock(&pa.soundLock);
  ReclaimFinished(pa);
  if (!pa.running) padrv_start(d);
  return id;
}

// Returns 1 for an unknown id, which includes a sound that has already played to its end.
static int padrv_stop_sound(AudioDriver *d, int id) {
  PadrvState &pa = State(d);
  plat_mutex_lock(&pa.soundLock);
  SoundEntry **link = &pa.sounds;
  while (*link && (*link)->id != id) link = &(*link)->next;
  SoundEntry *e = *link;
  if (e) *link = e->next;
  plat_mutex_unlock(&pa.soundLock);
  if (!e) return 1;
  FreeEntry(e);
  return 0;
}

int padrv_initialize(AudioDriver *d) {
  padrv_destroy(d);
  PaError err = Pa_Initialize();
  if (err != paNoError) return err;
  // The empty parentheses zero the whole record, so the lists, streams, mixers and counters start
  // out empty.
  PadrvState *pa = new (std::nothrow) PadrvState();
  if (!pa) return -1;
  d->state = pa;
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

  pa->inputId = Pa_GetDefaultInputDeviceID();
  pa->outputId = pa->ringId = Pa_GetDefaultOutputDeviceID();
  plat_mutex_init(&pa->soundLock);
  pa->nextSoundId = 1;
  RingBuffer_Init(&pa->inputRing, kRingBytes, pa->inputData);
  RingBuffer_Init(&pa->outputRing, kRingBytes, pa->outputData);
  RingBuffer_Init(&pa->echoRing, kRingBytes, pa->echoData);

  // The mixer can only be found through an open stream, hence the short start. A level of -1 for
  // no mixer also passes the test below, but setting it then does nothing.
  padrv_start(d);
  const double level = padrv_input_level_get(d);
  if (level < 0.5) padrv_input_level_set(d, 0.6);
  padrv_stop(d);
  return 0;
}

void padrv_set_output_average(AudioDriver *d, long bytes) { State(d).outputAverage = bytes; }
