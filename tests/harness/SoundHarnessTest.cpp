// The sound setup that audio tests stand on: PortAudio's default devices are ALSA's file
// device (natively directly, under Wine through Wine's wave devices), playback lands in
// $QUILLORA_PLAYBACK_FILE, capture comes from $QUILLORA_CAPTURE_FILE, and both keep real time;
// a duplex stream, as the sound-card driver opens, hands on the capture file whole. Under
// Wine a second output device takes any format into the same playback file.
#include <portaudio.h>

#ifdef _WIN32
#include <windows.h>
#include <mmsystem.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "test_signal.h"

namespace {

using namespace test_signal;

constexpr unsigned long kFramesPerBuffer = 80;

struct Stream {
  std::vector<int16_t> samples;
  size_t pos = 0;
  std::atomic<bool> done{false};
};

int PlayCallback(const void*, void* out, unsigned long frames, const PaStreamCallbackTimeInfo*,
                 PaStreamCallbackFlags, void* user) {
  auto* st = static_cast<Stream*>(user);
  auto* o = static_cast<int16_t*>(out);
  for (unsigned long i = 0; i < frames; ++i)
    o[i] = st->pos < st->samples.size() ? st->samples[st->pos++] : 0;
  return st->pos < st->samples.size() ? paContinue : paComplete;
}

// Records input; a duplex stream's output side plays silence.
int RecordCallback(const void* in, void* out, unsigned long frames,
                   const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* user) {
  auto* st = static_cast<Stream*>(user);
  const auto* s = static_cast<const int16_t*>(in);
  for (unsigned long i = 0; i < frames && st->pos < st->samples.size(); ++i)
    st->samples[st->pos++] = s ? s[i] : 0;
  if (out) std::fill_n(static_cast<int16_t*>(out), frames, int16_t{0});
  return st->pos < st->samples.size() ? paContinue : paComplete;
}

// A capture signal in which every sample says where it stands: 1, 2, ... and round again.
constexpr int kCounterTop = 30000;
std::vector<int16_t> Counter(size_t n) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(1 + i % kCounterTop);
  return s;
}

constexpr double kCaptureHz = 600, kCaptureAmplitude = 6000;

class SoundHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    playback_path_ = EnvPath("QUILLORA_PLAYBACK_FILE");
    capture_path_ = EnvPath("QUILLORA_CAPTURE_FILE");
    ASSERT_FALSE(playback_path_.empty()) << "QUILLORA_PLAYBACK_FILE is not set";
    ASSERT_FALSE(capture_path_.empty()) << "QUILLORA_CAPTURE_FILE is not set";
    TakeOwnSoundFiles(::testing::UnitTest::GetInstance()->current_test_info()->name(),
                      &playback_path_, &capture_path_);
    // The capture file has to be there before the devices are enumerated.
    ASSERT_TRUE(WriteRaw(capture_path_, Tone(kCaptureHz, 8 * 8000, kCaptureAmplitude)));
    ASSERT_EQ(Pa_Initialize(), paNoError);
  }
  void TearDown() override { Pa_Terminate(); }

  // Runs a 16-bit 8000 Hz stream with so many input and output channels (0: that side
  // unused) on the default devices until its callback completes; returns the seconds it ran.
  double Run(int inputs, int outputs, PaStreamCallback* cb, Stream* st) {
    PaStream* stream = nullptr;
    PaError err = Pa_OpenDefaultStream(&stream, inputs, outputs, paInt16, kRate,
                                       kFramesPerBuffer, cb, st);
    EXPECT_EQ(err, paNoError) << Pa_GetErrorText(err);
    if (err != paNoError) return 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Pa_StartStream(stream), paNoError);
    for (int i = 0; i < 1000 && Pa_IsStreamActive(stream) == 1; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Pa_StopStream(stream);
    Pa_CloseStream(stream);
    return secs;
  }

  std::string playback_path_, capture_path_;
};

TEST_F(SoundHarness, HasDefaultInputAndOutput) {
  const PaDeviceIndex out = Pa_GetDefaultOutputDevice(), in = Pa_GetDefaultInputDevice();
  ASSERT_NE(out, paNoDevice);
  ASSERT_NE(in, paNoDevice);
  EXPECT_GE(Pa_GetDeviceInfo(out)->maxOutputChannels, 1);
  EXPECT_GE(Pa_GetDeviceInfo(in)->maxInputChannels, 1);
#ifdef _WIN32
  // Wine's wave devices appear under its sound mapper.
  bool mapper = false;
  for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i)
    mapper |= std::string(Pa_GetDeviceInfo(i)->name).find("Wine Sound Mapper") != std::string::npos;
  EXPECT_TRUE(mapper);
#endif
}

TEST_F(SoundHarness, PlaybackLandsInFileInRealTime) {
  std::remove(playback_path_.c_str());

  Stream st;
  st.samples = Tone(1000, 8000, 8000);  // one second
  const double secs = Run(0, 1, PlayCallback, &st);
  EXPECT_EQ(st.pos, st.samples.size());
  // A device that swallows audio at once would be done in a few milliseconds.
  EXPECT_GT(secs, 0.5);

  const std::vector<int16_t> got = ReadRaw(playback_path_);
  ASSERT_GE(got.size(), 7200u) << "playback file holds " << got.size() << " samples";
  // The tone's middle, wherever it starts after leading silence.
  size_t first = 0;
  while (first < got.size() && std::abs(got[first]) < 1000) ++first;
  ASSERT_LE(first + 4000, got.size());
  EXPECT_GT(ToneShare(&got[first + 400], 3200, 1000), 0.9);
  EXPECT_NEAR(Rms(&got[first + 400], 3200), 8000 / std::sqrt(2.0), 800);
}

TEST_F(SoundHarness, CaptureReadsFileInRealTime) {
  Stream st;
  st.samples.assign(8000, 0);  // one second
  const double secs = Run(1, 0, RecordCallback, &st);
  ASSERT_EQ(st.pos, st.samples.size());
  EXPECT_GT(secs, 0.5);
  EXPECT_GT(ToneShare(&st.samples[4000], 3200, kCaptureHz), 0.9);
  EXPECT_NEAR(Rms(&st.samples[4000], 3200), kCaptureAmplitude / std::sqrt(2.0), 600);
}

// The driver's stream is duplex. Its capture side has to hand on every sample of the file in
// order: no block of silence put in, none of the file skipped.
TEST_F(SoundHarness, DuplexStreamCapturesFileWhole) {
  ASSERT_TRUE(WriteRaw(capture_path_, Counter(8 * 8000)));
  Stream st;
  st.samples.assign(3 * 8000, 0);
  Run(1, 1, RecordCallback, &st);
  ASSERT_EQ(st.pos, st.samples.size());
  // Where the counter starts depends on when the stream began reading; from there on each
  // sample is the one after the last.
  EXPECT_NE(st.samples[0], 0);
  for (size_t i = 1; i < st.samples.size(); ++i) {
    const int16_t want = static_cast<int16_t>(st.samples[i - 1] % kCounterTop + 1);
    ASSERT_EQ(st.samples[i], want) << "at sample " << i << " of " << st.samples.size();
  }
}

}  // namespace

#ifdef _WIN32
// 22050 Hz stereo (the tuning wizard's test sound) on the converting device comes out as
// 8000 Hz mono in the playback file, the channels averaged.
TEST_F(SoundHarness, AnyFormatDeviceConvertsIntoThePlaybackFile) {
  std::remove(playback_path_.c_str());
  UINT device = WAVE_MAPPER;
  for (UINT i = 0; i < waveOutGetNumDevs(); ++i) {
    WAVEOUTCAPSA caps = {};
    if (waveOutGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR &&
        std::string(caps.szPname) == "Out: quillora_any_format")
      device = i;
  }
  ASSERT_NE(device, WAVE_MAPPER) << "Wine lists no device \"Out: quillora_any_format\"";

  const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
  std::vector<int16_t> stereo;
  // One second of 1000 Hz (Tone counts 8000 samples a second) on the left channel, the
  // right silent: averaged to half the tone.
  for (int16_t v : Tone(1000 * 8000.0 / 22050, 22050, 16000)) {
    stereo.push_back(v);
    stereo.push_back(0);
  }
  HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HWAVEOUT out = nullptr;
  ASSERT_EQ(waveOutOpen(&out, device, &format, reinterpret_cast<DWORD_PTR>(done), 0,
                        CALLBACK_EVENT),
            MMSYSERR_NOERROR);
  WAVEHDR header = {};
  header.lpData = reinterpret_cast<LPSTR>(stereo.data());
  header.dwBufferLength = static_cast<DWORD>(stereo.size() * sizeof stereo[0]);
  ASSERT_EQ(waveOutPrepareHeader(out, &header, sizeof header), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(out, &header, sizeof header), MMSYSERR_NOERROR);
  for (int i = 0; i < 100 && !(header.dwFlags & WHDR_DONE); ++i)
    WaitForSingleObject(done, 100);
  EXPECT_TRUE(header.dwFlags & WHDR_DONE);
  waveOutReset(out);
  waveOutUnprepareHeader(out, &header, sizeof header);
  waveOutClose(out);
  CloseHandle(done);

  const std::vector<int16_t> got = ReadRaw(playback_path_);
  ASSERT_GE(got.size(), 7200u) << "playback file holds " << got.size() << " samples";
  size_t first = 0;
  while (first < got.size() && std::abs(got[first]) < 1000) ++first;
  ASSERT_LE(first + 4000, got.size());
  // In short blocks: the converter's rate ratio is not exact, the pitch a little off.
  EXPECT_GT(WeakestToneShare(&got[first + 400], 3200, 1000), 0.8);
  EXPECT_NEAR(Rms(&got[first + 400], 3200), 8000 / std::sqrt(2.0), 1000);
}
#endif
