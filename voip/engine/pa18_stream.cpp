// The classic PortAudio calls over the current library. The classic names come first; the
// current header follows, and below it the classic constants are reached only through the
// aliases taken here, because the current header defines some of the same names as macros.
#include "pa18.h"

#include <new>
#include <vector>

namespace {
const pa18::PaSampleFormat kClassicFloat32 = 1 << 0;
const pa18::PaSampleFormat kClassicInt16 = pa18::paInt16;
const pa18::PaSampleFormat kClassicInt32 = 1 << 2;
const pa18::PaDeviceID kClassicNoDevice = pa18::paNoDevice;
}  // namespace

#include <portaudio.h>
#ifdef _WIN32
#include <pa_win_wmme.h>
#endif

namespace {

struct DeviceEntry {
  pa18::PaDeviceInfo info;
  double rate;
};
std::vector<DeviceEntry> g_devices;

// One classic stream: the current stream and the classic callback it forwards to.
struct ClassicStream {
  ::PaStream *stream;
  pa18::PortAudioCallback *callback;
  void *userData;
};

int Forward(const void *input, void *output, unsigned long frames,
            const PaStreamCallbackTimeInfo *time, PaStreamCallbackFlags, void *user) {
  ClassicStream *s = static_cast<ClassicStream *>(user);
  int r = s->callback(const_cast<void *>(input), output, frames,
                      time ? time->outputBufferDacTime : 0.0, s->userData);
  return r ? paComplete : paContinue;
}

bool CurrentFormat(pa18::PaSampleFormat classic, ::PaSampleFormat *out) {
  if (classic == kClassicInt16) *out = paInt16;
  else if (classic == kClassicInt32) *out = paInt32;
  else if (classic == kClassicFloat32) *out = paFloat32;
  else return false;
  return true;
}

// A direction's parameters, or none when the direction is absent.
PaError Direction(pa18::PaDeviceID device, int channels, pa18::PaSampleFormat format,
                  bool input, PaStreamParameters *p, PaStreamParameters **use) {
  *use = nullptr;
  if (device == kClassicNoDevice || channels <= 0) return paNoError;
  const ::PaDeviceInfo *info = ::Pa_GetDeviceInfo(device);
  if (!info) return paInvalidDevice;
  p->device = device;
  p->channelCount = channels;
  if (!CurrentFormat(format, &p->sampleFormat)) return paSampleFormatNotSupported;
  p->suggestedLatency = input ? info->defaultLowInputLatency : info->defaultLowOutputLatency;
  p->hostApiSpecificStreamInfo = nullptr;
  *use = p;
  return paNoError;
}

}  // namespace

namespace pa18 {

PaError Pa_Initialize(void) {
  PaError err = ::Pa_Initialize();
  if (err != paNoError) return err;
  int n = ::Pa_GetDeviceCount();
  g_devices.assign(n > 0 ? n : 0, DeviceEntry{});
  for (int i = 0; i < n; ++i) {
    const ::PaDeviceInfo *d = ::Pa_GetDeviceInfo(i);
    DeviceEntry &e = g_devices[i];
    e.rate = d ? d->defaultSampleRate : 0;
    e.info.structVersion = 1;
    e.info.name = d ? d->name : "";
    e.info.maxInputChannels = d ? d->maxInputChannels : 0;
    e.info.maxOutputChannels = d ? d->maxOutputChannels : 0;
    e.info.numSampleRates = 1;
    e.info.sampleRates = &e.rate;
    e.info.nativeSampleFormats = kClassicInt16 | kClassicInt32 | kClassicFloat32;
  }
  return paNoError;
}

PaError Pa_Terminate(void) {
  g_devices.clear();
  return ::Pa_Terminate();
}

int Pa_CountDevices(void) { return static_cast<int>(g_devices.size()); }
PaDeviceID Pa_GetDefaultInputDeviceID(void) { return ::Pa_GetDefaultInputDevice(); }
PaDeviceID Pa_GetDefaultOutputDeviceID(void) { return ::Pa_GetDefaultOutputDevice(); }

const PaDeviceInfo *Pa_GetDeviceInfo(PaDeviceID device) {
  if (device < 0 || device >= static_cast<int>(g_devices.size())) return nullptr;
  return &g_devices[device].info;
}

const char *Pa_GetErrorText(PaError errnum) { return ::Pa_GetErrorText(errnum); }

PaError Pa_OpenStream(PortAudioStream **stream, PaDeviceID inputDevice, int numInputChannels,
                      PaSampleFormat inputSampleFormat, void *, PaDeviceID outputDevice,
                      int numOutputChannels, PaSampleFormat outputSampleFormat, void *,
                      double sampleRate, unsigned long framesPerBuffer,
                      unsigned long numberOfBuffers, PaStreamFlags streamFlags,
                      PortAudioCallback *callback, void *userData) {
  if (!stream || !callback) return paBadStreamPtr;
  *stream = nullptr;
  PaStreamParameters in, out, *inUse, *outUse;
  PaError err = Direction(inputDevice, numInputChannels, inputSampleFormat, true, &in, &inUse);
  if (err == paNoError)
    err = Direction(outputDevice, numOutputChannels, outputSampleFormat, false, &out, &outUse);
  if (err != paNoError) return err;
  if (!inUse && !outUse) return paInvalidDevice;
  // The classic interface asked for a number of buffers; the current one for a latency.
  if (numberOfBuffers > 0) {
    double latency = numberOfBuffers * framesPerBuffer / sampleRate;
    if (inUse) in.suggestedLatency = latency;
    if (outUse) out.suggestedLatency = latency;
  }
  ClassicStream *s = new (std::nothrow) ClassicStream{nullptr, callback, userData};
  if (!s) return paInsufficientMemory;
  err = ::Pa_OpenStream(&s->stream, inUse, outUse, sampleRate, framesPerBuffer,
                        static_cast<::PaStreamFlags>(streamFlags), Forward, s);
  if (err != paNoError) {
    delete s;
    return err;
  }
  *stream = s;
  return paNoError;
}

PaError Pa_StartStream(PortAudioStream *stream) {
  return stream ? ::Pa_StartStream(static_cast<ClassicStream *>(stream)->stream) : paBadStreamPtr;
}
PaError Pa_StopStream(PortAudioStream *stream) {
  return stream ? ::Pa_StopStream(static_cast<ClassicStream *>(stream)->stream) : paBadStreamPtr;
}
PaError Pa_AbortStream(PortAudioStream *stream) {
  return stream ? ::Pa_AbortStream(static_cast<ClassicStream *>(stream)->stream) : paBadStreamPtr;
}
PaError Pa_CloseStream(PortAudioStream *stream) {
  if (!stream) return paBadStreamPtr;
  ClassicStream *s = static_cast<ClassicStream *>(stream);
  PaError err = ::Pa_CloseStream(s->stream);
  delete s;
  return err;
}

void Pa_GetStreamWaveHandles(PortAudioStream *stream, HWAVEIN *waveIn, HWAVEOUT *waveOut) {
  *waveIn = nullptr;
  *waveOut = nullptr;
#ifdef _WIN32
  if (!stream) return;
  ::PaStream *s = static_cast<ClassicStream *>(stream)->stream;
  if (PaWinMME_GetStreamInputHandleCount(s) > 0) *waveIn = PaWinMME_GetStreamInputHandle(s, 0);
  if (PaWinMME_GetStreamOutputHandleCount(s) > 0) *waveOut = PaWinMME_GetStreamOutputHandle(s, 0);
#else
  (void)stream;
#endif
}

}  // namespace pa18
