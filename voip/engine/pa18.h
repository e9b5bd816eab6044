// The PortAudio calls the sound-card driver is written against (the library's classic
// interface: device ids, one open call with both directions, a five-argument callback, a
// byte ring buffer), offered over the current PortAudio by pa18_stream.cpp and
// pa18_ring.cpp. They live in their own namespace because several names are shared with,
// but differ from, the current library's.
#pragma once

#include <pa_ringbuffer.h>

#include "winmm_mixer_types.h"

namespace pa18 {

typedef int PaError;
typedef int PaDeviceID;
typedef unsigned long PaSampleFormat;
typedef unsigned long PaStreamFlags;
typedef double PaTimestamp;
typedef void PortAudioStream;

enum : PaError { paNoError = 0 };
const PaDeviceID paNoDevice = -1;
const PaSampleFormat paInt16 = 1 << 1;
const PaStreamFlags paNoFlag = 0;

// Returns 0 to go on, 1 to finish the stream.
typedef int(PortAudioCallback)(void *inputBuffer, void *outputBuffer,
                               unsigned long framesPerBuffer, PaTimestamp outTime,
                               void *userData);

struct PaDeviceInfo {
  int structVersion;
  const char *name;
  int maxInputChannels;
  int maxOutputChannels;
  int numSampleRates;  // -1: a range in sampleRates[0..1]
  const double *sampleRates;
  PaSampleFormat nativeSampleFormats;
};

PaError Pa_Initialize(void);
PaError Pa_Terminate(void);
int Pa_CountDevices(void);
PaDeviceID Pa_GetDefaultInputDeviceID(void);
PaDeviceID Pa_GetDefaultOutputDeviceID(void);
const PaDeviceInfo *Pa_GetDeviceInfo(PaDeviceID device);
const char *Pa_GetErrorText(PaError errnum);

// numberOfBuffers 0 asks for the library's default; a direction with paNoDevice is absent.
PaError Pa_OpenStream(PortAudioStream **stream, PaDeviceID inputDevice, int numInputChannels,
                      PaSampleFormat inputSampleFormat, void *inputDriverInfo,
                      PaDeviceID outputDevice, int numOutputChannels,
                      PaSampleFormat outputSampleFormat, void *outputDriverInfo,
                      double sampleRate, unsigned long framesPerBuffer,
                      unsigned long numberOfBuffers, PaStreamFlags streamFlags,
                      PortAudioCallback *callback, void *userData);
PaError Pa_StartStream(PortAudioStream *stream);
PaError Pa_StopStream(PortAudioStream *stream);
PaError Pa_AbortStream(PortAudioStream *stream);
PaError Pa_CloseStream(PortAudioStream *stream);

// The wave-in and wave-out handles under an open stream (WinMM host only; none elsewhere).
void Pa_GetStreamWaveHandles(PortAudioStream *stream, HWAVEIN *waveIn, HWAVEOUT *waveOut);

// Single-writer single-reader byte ring; size a power of two.
typedef PaUtilRingBuffer RingBuffer;
long RingBuffer_Init(RingBuffer *rbuf, long numBytes, void *dataPtr);
void RingBuffer_Flush(RingBuffer *rbuf);
long RingBuffer_GetWriteAvailable(RingBuffer *rbuf);
long RingBuffer_GetReadAvailable(RingBuffer *rbuf);
long RingBuffer_Write(RingBuffer *rbuf, const void *data, long numBytes);
long RingBuffer_Read(RingBuffer *rbuf, void *data, long numBytes);

}  // namespace pa18
