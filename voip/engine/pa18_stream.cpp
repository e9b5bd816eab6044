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

// info.sampleRates points at rate in the same entry, so an entry must not be copied or moved once
// filled.
struct DeviceEntry {
  pa18::PaDeviceInfo info;
  double rate;
};
// Indexed by device id. Filled by Pa_Initialize and emptied by Pa_Terminate, so pointers from
// Pa_GetDeviceInfo are good only between the two.
std::vector<DeviceEntry> g_devices;

// One classic stream: the current stream and the classic callback it forwards to. A device
// with fewer channels than asked for (ALSA devices without a plug layer) is opened with the
// channels it has; 16-bit frames are then widened or mixed down here, in buffers made at
// open, so the callback still sees the channels it asked for.
struct ClassicStream {
  ::PaStream *stream;
  pa18::PortAudioCallback *callback;
  void *userData;
  // Wanted is the channel count the callback sees, device the count the stream was opened with.
  // They differ only where conversion is needed, and both are 0 for an absent direction.
  int inWanted, inDevice, outWanted, outDevice;
  unsigned long capacity;  // frames the conversion buffers hold
  std::vector<short> inBuf, outBuf;
};

// Channels the device lacks repeat its last one: mono 7 becomes 7, 7 in stereo, and left, right
// become left, right, right, right in four channels.
void Widen(const short *in, int from, short *out, int to, unsigned long frames) {
  for (unsigned long f = 0; f < frames; ++f)
    for (int c = 0; c < to; ++c) out[f * to + c] = in[f * from + (c < from ? c : from - 1)];
}

// Down to mono, all channels are averaged, so 1000 and 500 give 750. The sum is a long because
// adding shorts can exceed their range. Down to more than one channel, the first ones are kept and
// the rest dropped.
void Narrow(const short *in, int from, short *out, int to, unsigned long frames) {
  for (unsigned long f = 0; f < frames; ++f) {
    if (to == 1) {
      long sum = 0;
      for (int c = 0; c < from; ++c) sum += in[f * from + c];
      out[f] = static_cast<short>(sum / from);
    } else {
      for (int c = 0; c < to; ++c) out[f * to + c] = in[f * from + c];
    }
  }
}

// The callback PortAudio calls for every stream opened here; user is the ClassicStream. It turns
// the current arguments into the classic five and the classic 0 or 1 into paContinue or
// paComplete.
int Forward(const void *input, void *output, unsigned long frames,
            const PaStreamCallbackTimeInfo *time, PaStreamCallbackFlags, void *user) {
  ClassicStream *s = static_cast<ClassicStream *>(user);
  const double outTime = time ? time->outputBufferDacTime : 0.0;
  const bool convertIn = input && s->inWanted != s->inDevice;
  const bool convertOut = output && s->outWanted != s->outDevice;
  // With matching channel counts the library's buffers go straight through in one call, whatever
  // the block size.
  if (!convertIn && !convertOut)
    return s->callback(const_cast<void *>(input), output, frames, outTime, s->userData) ? paComplete
                                                                                         : paContinue;
  int r = 0;
  // A block can be longer than the conversion buffers, so it goes in pieces. With a capacity of
  // 256, 600 frames make three callbacks of 256, 256 and 88. A nonzero result ends the loop early.
  for (unsigned long done = 0; done < frames && !r;) {
    const unsigned long n = frames - done < s->capacity ? frames - done : s->capacity;
    void *in = input ? const_cast<short *>(static_cast<const short *>(input) + done * s->inDevice)
                     : nullptr;
    void *out = output ? static_cast<short *>(output) + done * s->outDevice : nullptr;
    if (convertIn) {
      Widen(static_cast<short *>(in), s->inDevice, s->inBuf.data(), s->inWanted, n);
      in = s->inBuf.data();
    }
    // The callback writes its wanted channels into outBuf, and Narrow then fills the device's part
    // of the block from there.
    r = s->callback(in, convertOut ? s->outBuf.data() : out, n, outTime, s->userData);
    if (convertOut)
      Narrow(s->outBuf.data(), s->outWanted, static_cast<short *>(out), s->outDevice, n);
    done += n;
  }
  return r ? paComplete : paContinue;
}

// The formats must be translated by name, because the numbers differ: the classic 16-bit value 2
// means 32-bit integers in the current library. Anything but exactly one of the three formats is
// refused.
bool CurrentFormat(pa18::PaSampleFormat classic, ::PaSampleFormat *out) {
  if (classic == kClassicInt16) *out = paInt16;
  else if (classic == kClassicInt32) *out = paInt32;
  else if (classic == kClassicFloat32) *out = paFloat32;
  else return false;
  return true;
}

// A direction's parameters, or none when the direction is absent. 16-bit streams ask the
// device for no more channels than it has.
PaError Direction(pa18::PaDeviceID device, int channels, pa18::PaSampleFormat format,
                  bool input, PaStreamParameters *p, PaStreamParameters **use) {
  *use = nullptr;
  // An absent direction is not an error here; Pa_OpenStream checks that at least one is present.
  if (device == kClassicNoDevice || channels <= 0) return paNoError;
  const ::PaDeviceInfo *info = ::Pa_GetDeviceInfo(device);
  if (!info) return paInvalidDevice;
  const int has = input ? info->maxInputChannels : info->maxOutputChannels;
  p->device = device;
  p->channelCount = channels;
  if (!CurrentFormat(format, &p->sampleFormat)) return paSampleFormatNotSupported;
  // Asking for 2 channels on a mono device opens 1, and Forward converts. Other formats keep the
  // count asked for, since Widen and Narrow handle only 16-bit samples.
  if (p->sampleFormat == paInt16 && has > 0 && channels > has) p->channelCount = has;
  // A starting value, replaced in Pa_OpenStream when the caller gives a number of buffers.
  p->suggestedLatency = input ? info->defaultLowInputLatency : info->defaultLowOutputLatency;
  p->hostApiSpecificStreamInfo = nullptr;
  *use = p;
  return paNoError;
}

}  // namespace

namespace pa18 {

// Takes a snapshot of the devices, because the classic device record has a different layout. Ids
// are the library's own indexes, so they need no translation.
PaError Pa_Initialize(void) {
  PaError err = ::Pa_Initialize();
  if (err != paNoError) return err;
  int n = ::Pa_GetDeviceCount();
  // Sized once before filling, so the sampleRates pointers set below stay valid. A negative count,
  // which is an error code, gives an empty list.
  g_devices.assign(n > 0 ? n : 0, DeviceEntry{});
  for (int i = 0; i < n; ++i) {
    const ::PaDeviceInfo *d = ::Pa_GetDeviceInfo(i);
    DeviceEntry &e = g_devices[i];
    e.rate = d ? d->defaultSampleRate : 0;
    e.info.structVersion = 1;
    // A device without information keeps its place with no name and no channels, so later ids
    // still match.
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
  // The entries hold name pointers owned by the library, which do not outlive its shutdown.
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

// The handle returned is a ClassicStream, not a PortAudio stream, so it can be used only with the
// calls in this namespace. Both driver info arguments are ignored. On failure *stream is null.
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
    // Four buffers of 160 frames at 8000 Hz ask for 640 / 8000, or 0.08 seconds, in each direction
    // used.
    double latency = numberOfBuffers * framesPerBuffer / sampleRate;
    if (inUse) in.suggestedLatency = latency;
    if (outUse) out.suggestedLatency = latency;
  }
  ClassicStream *s = new (std::nothrow) ClassicStream;
  if (!s) return paInsufficientMemory;
  s->stream = nullptr;
  s->callback = callback;
  s->userData = userData;
  s->inWanted = inUse ? numInputChannels : 0;
  s->inDevice = inUse ? in.channelCount : 0;
  s->outWanted = outUse ? numOutputChannels : 0;
  s->outDevice = outUse ? out.channelCount : 0;
  // With framesPerBuffer 0 the library picks the block size, possibly a varying one, so a fixed
  // 256 is used and Forward splits longer blocks.
  s->capacity = framesPerBuffer > 0 ? framesPerBuffer : 256;
  if (s->inWanted != s->inDevice) s->inBuf.assign(s->capacity * s->inWanted, 0);
  if (s->outWanted != s->outDevice) s->outBuf.assign(s->capacity * s->outWanted, 0);
  // Everything Forward reads must be set by now, since s goes to the library as the callback's
  // user data.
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
// Stop lets the buffers already queued play out, while Pa_AbortStream below drops them.
PaError Pa_StopStream(PortAudioStream *stream) {
  return stream ? ::Pa_StopStream(static_cast<ClassicStream *>(stream)->stream) : paBadStreamPtr;
}
PaError Pa_AbortStream(PortAudioStream *stream) {
  return stream ? ::Pa_AbortStream(static_cast<ClassicStream *>(stream)->stream) : paBadStreamPtr;
}
PaError Pa_CloseStream(PortAudioStream *stream) {
  if (!stream) return paBadStreamPtr;
  ClassicStream *s = static_cast<ClassicStream *>(stream);
  // The library closes first because its callback may use s until then. s is deleted even if
  // closing reports an error, so the handle is gone either way.
  PaError err = ::Pa_CloseStream(s->stream);
  delete s;
  return err;
}

// Both results are null unless the stream has a wave handle for that direction, so callers must
// test each one.
void Pa_GetStreamWaveHandles(PortAudioStream *stream, HWAVEIN *waveIn, HWAVEOUT *waveOut) {
  *waveIn = nullptr;
  *waveOut = nullptr;
#ifdef _WIN32
  if (!stream) return;
  ::PaStream *s = static_cast<ClassicStream *>(stream)->stream;
  // A stream may have several handles; the first one is taken.
  if (PaWinMME_GetStreamInputHandleCount(s) > 0) *waveIn = PaWinMME_GetStreamInputHandle(s, 0);
  if (PaWinMME_GetStreamOutputHandleCount(s) > 0) *waveOut = PaWinMME_GetStreamOutputHandle(s, 0);
#else
  (void)stream;
#endif
}

}  // namespace pa18
