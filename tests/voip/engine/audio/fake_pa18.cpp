/*
 * Plays the PortAudio library from a device list and a stream list in g_state. Pa_OpenStream
 * checks a request against the devices and keeps the callback in a new Stream; run() then calls it
 * directly on the test's thread, so blocks are processed only when the test asks. Starting,
 * stopping and closing just set marks and add log entries, which show the order of calls. Devices
 * are to be set up after reset() and before Pa_Initialize, which builds the device infos from
 * them.
 */
#include "fake_pa18.h"

#include <stdint.h>

namespace fake_pa {
namespace {
State g_state;
// The names point into the strings of g_state.devices, so after a change to that list
// Pa_Initialize must run again before these are read.
std::vector<pa18::PaDeviceInfo> g_infos;

bool DeviceHas(int device, int channels, bool input) {
  if (device < 0 || device >= static_cast<int>(g_state.devices.size())) return false;
  const Device &d = g_state.devices[device];
  return channels <= (input ? d.maxInputChannels : d.maxOutputChannels);
}
}  // namespace

State &state() { return g_state; }

// Destroys the streams of the previous test, so Stream pointers kept from it are no longer valid.
// Device 0 then has two channels each way.
void reset() {
  g_state = State();
  g_state.devices.push_back(Device{"Card", 2, 2});
}

std::vector<Stream *> open_streams() {
  std::vector<Stream *> out;
  for (auto &s : g_state.streams)
    if (!s->closed) out.push_back(s.get());
  return out;
}

// Doesn't look at started or closed, and drops the callback's result, so a test can run a block in
// any state. The timestamp is always 0.
void run(Stream *s, const short *input, short *output, unsigned long frames) {
  s->callback(const_cast<short *>(input), output, frames, 0.0, s->userData);
}

}  // namespace fake_pa

using fake_pa::g_state;

namespace pa18 {

// The infos are rebuilt even when initResult reports a failure.
PaError Pa_Initialize(void) {
  ++g_state.calls;
  fake_pa::g_infos.clear();
  for (const auto &d : g_state.devices)
    fake_pa::g_infos.push_back(
        PaDeviceInfo{1, d.name.c_str(), d.maxInputChannels, d.maxOutputChannels, 0, nullptr, paInt16});
  return g_state.initResult;
}
PaError Pa_Terminate(void) { return paNoError; }
int Pa_CountDevices(void) {
  ++g_state.calls;
  return static_cast<int>(g_state.devices.size());
}
PaDeviceID Pa_GetDefaultInputDeviceID(void) {
  ++g_state.calls;
  return g_state.defaultInput;
}
PaDeviceID Pa_GetDefaultOutputDeviceID(void) {
  ++g_state.calls;
  return g_state.defaultOutput;
}
// Checked against the infos, not the devices: before Pa_Initialize this gives null although
// Pa_CountDevices already counts the card.
const PaDeviceInfo *Pa_GetDeviceInfo(PaDeviceID device) {
  ++g_state.calls;
  if (device < 0 || device >= static_cast<int>(fake_pa::g_infos.size())) return nullptr;
  return &fake_pa::g_infos[device];
}
const char *Pa_GetErrorText(PaError) { return "fake failure"; }

PaError Pa_OpenStream(PortAudioStream **stream, PaDeviceID inputDevice, int numInputChannels,
                      PaSampleFormat, void *, PaDeviceID outputDevice, int numOutputChannels,
                      PaSampleFormat, void *, double sampleRate, unsigned long framesPerBuffer,
                      unsigned long numberOfBuffers, PaStreamFlags streamFlags,
                      PortAudioCallback *callback, void *userData) {
  ++g_state.calls;
  ++g_state.openAttempts;
  const bool in = inputDevice != paNoDevice, out = outputDevice != paNoDevice;
  std::string entry = "open " + (in ? std::to_string(numInputChannels) : std::string("-")) + " " +
                      (out ? std::to_string(numOutputChannels) : std::string("-"));
  // At least one direction is needed, and each one asked for must fit its device. With duplexWorks
  // off, "open 2 2" fails while "open 2 -" and "open - 2" succeed, which drives a caller to two
  // separate streams.
  bool ok = (in || out) && (!in || fake_pa::DeviceHas(inputDevice, numInputChannels, true)) &&
            (!out || fake_pa::DeviceHas(outputDevice, numOutputChannels, false)) &&
            !(in && out && !g_state.duplexWorks);
  if (!ok) {
    // A refused open leaves *stream untouched and uses up no index, but still counts in
    // openAttempts.
    g_state.log.push_back(entry + " fail");
    return -9996;
  }
  auto s = std::make_unique<fake_pa::Stream>();
  s->index = static_cast<int>(g_state.streams.size());
  s->inputDevice = in ? inputDevice : -1;
  s->inputChannels = in ? numInputChannels : 0;
  s->outputDevice = out ? outputDevice : -1;
  s->outputChannels = out ? numOutputChannels : 0;
  s->rate = sampleRate;
  s->frames = framesPerBuffer;
  s->buffers = numberOfBuffers;
  s->flags = streamFlags;
  s->callback = callback;
  s->userData = userData;
  *stream = s.get();
  g_state.log.push_back(entry + " ok");
  // The list owns the stream. The pointer handed out stays good as the list grows, because each
  // stream has its own allocation.
  g_state.streams.push_back(std::move(s));
  return paNoError;
}

static fake_pa::Stream *S(PortAudioStream *p) { return static_cast<fake_pa::Stream *>(p); }

PaError Pa_StartStream(PortAudioStream *stream) {
  ++g_state.calls;
  g_state.log.push_back("start " + std::to_string(S(stream)->index));
  // Passes are used up before failures: with passStarts 1 and failStarts 1, the first start
  // succeeds, the second fails and the third succeeds.
  if (g_state.passStarts > 0) {
    --g_state.passStarts;
  } else if (g_state.failStarts > 0) {
    --g_state.failStarts;
    return -9999;
  }
  S(stream)->started = true;
  return paNoError;
}
PaError Pa_StopStream(PortAudioStream *stream) {
  ++g_state.calls;
  g_state.log.push_back("stop " + std::to_string(S(stream)->index));
  S(stream)->started = false;
  return paNoError;
}
PaError Pa_AbortStream(PortAudioStream *stream) {
  ++g_state.calls;
  g_state.log.push_back("abort " + std::to_string(S(stream)->index));
  S(stream)->started = false;
  return paNoError;
}
// The stream is marked, not freed, so a test can still inspect it and later streams keep counting
// up from its index.
PaError Pa_CloseStream(PortAudioStream *stream) {
  ++g_state.calls;
  g_state.log.push_back("close " + std::to_string(S(stream)->index));
  S(stream)->closed = true;
  return paNoError;
}

// Wave handles name the stream: input 0x100 + index, output 0x200 + index.
void Pa_GetStreamWaveHandles(PortAudioStream *stream, HWAVEIN *waveIn, HWAVEOUT *waveOut) {
  // A direction that wasn't opened has 0 channels and so gets a null handle.
  fake_pa::Stream *s = S(stream);
  *waveIn = s->inputChannels ? reinterpret_cast<HWAVEIN>(static_cast<uintptr_t>(0x100 + s->index))
                             : nullptr;
  *waveOut = s->outputChannels
                 ? reinterpret_cast<HWAVEOUT>(static_cast<uintptr_t>(0x200 + s->index))
                 : nullptr;
}

}  // namespace pa18
