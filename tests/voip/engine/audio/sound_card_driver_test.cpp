/*
 * Drives the sound card driver through its AudioDriver function table against a fake audio
 * library, mixer and engine, so no hardware is needed. Tests shape the fake devices, call Init,
 * then start the driver or play a sound, and run the stream callbacks by hand through Play and
 * Capture. Samples pass between those callbacks and the output and input calls by way of rings,
 * while sounds are mixed in during the callback. The fakes are global state, so the fixture resets
 * them before each test; changes that initialization should see go before Init, the others after
 * it.
 */
#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_driver.h"
#include "fake_engine.h"
#include "fake_mixer.h"
#include "fake_pa18.h"
#include "padrv_internal.h"
#include "stream_mixer.h"

namespace {

using Log = std::vector<std::string>;

class SoundCardDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_pa::reset();
    fake_mixer::reset();
    mixer_set_calls(fake_mixer::calls());
    fake_engine::texts.clear();
    fake_engine::filters = 0;
  }
  void TearDown() override {
    // d_ starts zeroed, so destroy is null when a test never got as far as initialization. It runs
    // while the fake mixer calls are still installed, so whatever mixer work it does reaches the
    // fake.
    if (d_.destroy) d_.destroy(&d_);
    mixer_set_calls(nullptr);
  }

  void Init() {
    fake_engine::attach(&d_);
    ASSERT_EQ(padrv_initialize(&d_), 0);
    // Opens made while initializing are dropped from the log, so that tests of start see just its
    // own attempts.
    fake_pa::state().log.clear();
  }
  // The stream that carries output (duplex or output only).
  fake_pa::Stream *Main() {
    for (fake_pa::Stream *s : fake_pa::open_streams())
      if (s->outputChannels && s->callback == padrv_stream_callback) return s;
    return nullptr;
  }
  fake_pa::Stream *Input() {
    for (fake_pa::Stream *s : fake_pa::open_streams())
      if (s->inputChannels) return s;
    return nullptr;
  }
  fake_pa::Stream *Ring() {
    for (fake_pa::Stream *s : fake_pa::open_streams())
      if (s->callback == padrv_ring_callback) return s;
    return nullptr;
  }
  // One callback of the output side: the stereo frames played.
  std::vector<short> Play(unsigned long frames = 80, fake_pa::Stream *s = nullptr) {
    if (!s) s = Main();
    // -1 marks samples the callback did not write, so an expected 0 proves that silence was really
    // filled in.
    std::vector<short> out(frames * 2, -1);
    std::vector<short> in(frames * 2, 0);
    fake_pa::run(s, s->inputChannels ? in.data() : nullptr, out.data(), frames);
    return out;
  }
  // Frames are samples divided by channels: 320 samples are 160 frames in stereo but 320 in mono.
  // The output buffer is stereo whatever the input.
  void Capture(const std::vector<short> &interleaved, int channels) {
    fake_pa::Stream *s = Input();
    std::vector<short> out(interleaved.size() / channels * 2);
    fake_pa::run(s, interleaved.data(), s->outputChannels ? out.data() : nullptr,
                 interleaved.size() / channels);
  }
  // The samples are on the heap because owned hands them to the driver to free. repeat counts the
  // plays after the first, so 2 means three plays, and -1 means endless. The result is the id that
  // stop_sound takes.
  int PlaySound(std::vector<short> samples, int repeat, int ring = 0) {
    SoundEntry e = {};
    e.samples = static_cast<short *>(malloc(samples.size() * sizeof(short)));
    std::copy(samples.begin(), samples.end(), e.samples);
    e.length = static_cast<int>(samples.size());
    e.owned = 1;
    e.repeatCount = repeat;
    return d_.play_sound(&d_, &e, ring);
  }

  AudioDriver d_ = {};
};

TEST_F(SoundCardDriverTest, InitializeListsDevicesAndSelectsDefaults) {
  fake_pa::state().devices = {{"Microphone", 2, 0}, {"Speakers", 0, 2}, {"Headset", 1, 2}};
  fake_pa::state().defaultInput = 0;
  fake_pa::state().defaultOutput = 1;
  Init();
  ASSERT_EQ(d_.numDevices, 3);
  EXPECT_STREQ(d_.devices[0].name, "Microphone");
  EXPECT_EQ(d_.devices[0].capabilities, AUDIO_DEVICE_INPUT | AUDIO_DEVICE_DEFAULT_INPUT);
  EXPECT_EQ(d_.devices[1].capabilities, AUDIO_DEVICE_OUTPUT | AUDIO_DEVICE_RING |
                                            AUDIO_DEVICE_DEFAULT_OUTPUT |
                                            AUDIO_DEVICE_DEFAULT_RING);
  EXPECT_EQ(d_.devices[2].capabilities, AUDIO_DEVICE_INPUT | AUDIO_DEVICE_OUTPUT | AUDIO_DEVICE_RING);
  EXPECT_EQ(d_.devices[2].deviceId, 2);
  int in, out, ring;
  d_.selected_devices(&d_, &in, &out, &ring);
  EXPECT_EQ(in, 0);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(ring, 1);
  ASSERT_NE(d_.mic_boost_set, nullptr);
  // The streams opened during initialisation are closed again.
  EXPECT_TRUE(fake_pa::open_streams().empty());
}

TEST_F(SoundCardDriverTest, InitializeRaisesALowRecordingLevelAndSwitchesBoostOff) {
  Init();
  // The microphone (20000 of 65535) was selected and raised to 0.6; CD Audio is untouched.
  EXPECT_EQ(fake_mixer::device.muxFlags, (std::vector<LONG>{1, 0, 0}));
  // 0.6 x 65535 is 39321. The second run starts from 45000, about 0.69, and has to stay there:
  // initialization raises a low level but does not lower a high one.
  EXPECT_EQ(fake_mixer::control(101)->value, 39321u);
  EXPECT_EQ(fake_mixer::control(121)->value, 40000u);
  EXPECT_EQ(fake_mixer::control(102)->value, 0u);

  fake_mixer::reset();
  fake_mixer::control(101)->value = 45000;
  Init();
  EXPECT_EQ(fake_mixer::control(101)->value, 45000u);
}

TEST_F(SoundCardDriverTest, InitializeReturnsTheLibrarysError) {
  fake_pa::state().initResult = -10000;
  fake_engine::attach(&d_);
  EXPECT_EQ(padrv_initialize(&d_), -10000);
}

struct OpenCase {
  const char *name;
  int maxInputChannels;
  bool duplexWorks;
  Log opens;
  int startResult;
};

class OpenOrderTest : public SoundCardDriverTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenOrderTest, FallsBackFromStereoDuplexToMonoToSeparateStreams) {
  Init();
  fake_pa::state().devices[0].maxInputChannels = GetParam().maxInputChannels;
  fake_pa::state().duplexWorks = GetParam().duplexWorks;
  EXPECT_EQ(d_.start(&d_), GetParam().startResult);
  Log opens;
  for (const std::string &l : fake_pa::state().log)
    if (l.rfind("open", 0) == 0) opens.push_back(l);
  EXPECT_EQ(opens, GetParam().opens);
  for (const auto &s : fake_pa::state().streams) {
    // 80 frames at 8000 Hz make 10 ms a callback. Zero buffers leaves their number to the library.
    EXPECT_EQ(s->rate, 8000);
    EXPECT_EQ(s->frames, 80u);
    EXPECT_EQ(s->buffers, 0u);
    EXPECT_EQ(s->flags, 0u);
  }
  if (GetParam().startResult == 0) {
    for (fake_pa::Stream *s : fake_pa::open_streams()) EXPECT_TRUE(s->started);
  } else {
    EXPECT_TRUE(fake_pa::open_streams().empty());
  }
}

// Each case gets one step further down the fallbacks than the one before. In NoneOpens the
// input-only stream is asked for in stereo, which the mono card refuses; the output stream is then
// not tried, since start has already failed.
INSTANTIATE_TEST_SUITE_P(
    Devices, OpenOrderTest,
    ::testing::Values(
        OpenCase{"StereoDuplex", 2, true, {"open 2 2 ok"}, 0},
        OpenCase{"MonoInputDuplex", 1, true, {"open 2 2 fail", "open 1 2 ok"}, 0},
        OpenCase{"Separate",
                 2,
                 false,
                 {"open 2 2 fail", "open 1 2 fail", "open 2 - ok", "open - 2 ok"},
                 0},
        OpenCase{"NoneOpens", 1, false, {"open 2 2 fail", "open 1 2 fail", "open 2 - fail"}, -1}),
    [](const testing::TestParamInfo<OpenCase> &i) { return std::string(i.param.name); });

TEST_F(SoundCardDriverTest, MonoInputIsReadAsOneChannel) {
  fake_pa::state().devices[0].maxInputChannels = 1;
  Init();
  ASSERT_EQ(d_.start(&d_), 0);
  Capture(std::vector<short>(160, 1000), 1);
  std::vector<short> got(160);
  int n = 160;
  d_.input(&d_, got.data(), &n);
  ASSERT_EQ(n, 160);
  EXPECT_GT(got[159], 900);  // a mono buffer read as stereo would deliver only 80 frames
}

TEST_F(SoundCardDriverTest, StereoInputKeepsTheLeftChannel) {
  Init();
  ASSERT_EQ(d_.start(&d_), 0);
  // The left channel is a ramp and the right a constant -30000, so using the right channel would
  // miss by far more than the tolerance: an average would give -15000 for the first frame.
  std::vector<short> stereo;
  for (int i = 0; i < 160; ++i) {
    stereo.push_back(static_cast<short>(i * 100));
    stereo.push_back(-30000);
  }
  Capture(stereo, 2);
  std::vector<short> got(160);
  int n = 160;
  d_.input(&d_, got.data(), &n);
  ASSERT_EQ(n, 160);
  // The DC filter has barely started: each sample is close to the left input.
  for (int i = 0; i < 160; ++i) EXPECT_NEAR(got[i], i * 100, 100) << i;
}

TEST_F(SoundCardDriverTest, InputDeliversWholeRequestsOnly) {
  Init();
  ASSERT_EQ(d_.start(&d_), 0);
  Capture(std::vector<short>(300, 0), 2);  // 150 frames: 300 bytes
  short buf[160];
  // 160 samples need 320 bytes and 300 are there, so the call succeeds with n set to 0 instead of
  // handing over a part. The caller has to look at n, not at the result.
  int n = 160;
  EXPECT_EQ(d_.input(&d_, buf, &n), 0);
  EXPECT_EQ(n, 0);
  n = 150;
  d_.input(&d_, buf, &n);
  EXPECT_EQ(n, 150);  // the 300 bytes were left in place
  n = 1;
  d_.input(&d_, buf, &n);
  EXPECT_EQ(n, 0);
}

TEST_F(SoundCardDriverTest, OutputIsDuplicatedToBothChannelsAndPaddedWithSilence) {
  Init();
  ASSERT_EQ(d_.start(&d_), 0);
  std::vector<short> frame(50);
  for (int i = 0; i < 50; ++i) frame[i] = static_cast<short>(i + 1);
  d_.output(&d_, frame.data(), 50);
  std::vector<short> out = Play();
  for (int i = 0; i < 80; ++i) {
    EXPECT_EQ(out[2 * i], i < 50 ? i + 1 : 0) << i;
    EXPECT_EQ(out[2 * i + 1], out[2 * i]) << i;
  }
}

// The tail of one call must not play, nor be heard as the microphone, in the next.
TEST_F(SoundCardDriverTest, AStartBeginsWithEmptyRings) {
  Init();
  ASSERT_EQ(d_.start(&d_), 0);
  Capture(std::vector<short>(2 * 160, 1000), 2);  // left unread
  std::vector<short> frame(160, 7);
  d_.output(&d_, frame.data(), 160);  // never played
  d_.stop(&d_);
  ASSERT_EQ(d_.start(&d_), 0);
  short buf[160];
  // Exactly as many samples are asked for as were left unread, so a ring that had kept them could
  // satisfy the request.
  int n = 160;
  d_.input(&d_, buf, &n);
  EXPECT_EQ(n, 0) << "captured samples of the last run were delivered";
  std::vector<short> out = Play();
  EXPECT_EQ(out, std::vector<short>(out.size(), 0)) << "queued output of the last run played";
}

// A frame is dropped when both numbers are high, so the cases vary them separately. With 2000
// bytes waiting and an average of 1100 it is still written, and so it is with an average of 2800
// but 1000 bytes waiting.
struct DropCase {
  int buffered;  // bytes in the output ring before the call
  long average;  // the running average before the call
  bool written;
};

class OutputDropTest : public SoundCardDriverTest, public ::testing::WithParamInterface<DropCase> {
};

TEST_P(OutputDropTest, DropsWholeFramesWhileTheBacklogStaysLong) {
  Init();
  ASSERT_EQ(d_.start(&d_), 0);
  std::vector<short> fill(GetParam().buffered / 2, 1);
  // Zeroed so that the fill itself is not dropped. The average under test is set after the fill,
  // because that call would move it.
  padrv_set_output_average(&d_, 0);
  d_.output(&d_, fill.data(), static_cast<int>(fill.size()));
  padrv_set_output_average(&d_, GetParam().average);
  std::vector<short> frame(160, 2);
  d_.output(&d_, frame.data(), 160);
  int twos = 0;
  // Each callback takes 80 samples, or 160 bytes, so these 53 empty even a full ring of 8192
  // bytes. Counting the 2s leaves out the fill, which consists of 1s.
  for (int i = 0; i < 8192 / 160 + 2; ++i)
    for (short s : Play()) twos += s == 2;
  // A frame that does not fit is cut: with 8000 bytes waiting, 192 are free, so 96 of the 160
  // samples go in and 192 twos come out over both channels.
  const int expected = GetParam().written
                           ? std::min(160, (8192 - GetParam().buffered) / 2) * 2  // both channels
                           : 0;
  EXPECT_EQ(twos, expected);
}

// The average moves a tenth of the way to the fill at each call: 1300 -> 1370, 1000 -> 1100.
INSTANTIATE_TEST_SUITE_P(Backlog, OutputDropTest,
                         ::testing::Values(DropCase{2000, 1300, false},
                                           DropCase{2000, 1000, true},
                                           DropCase{1000, 3000, true},
                                           DropCase{8000, 0, true}));

struct MixCase {
  short played;
  short sound;
  short result;
};

class MixTest : public ::testing::TestWithParam<MixCase> {};

// A sum past full scale becomes 32766 or -32766, while one that lands exactly on the limit passes
// unchanged: 16767 + 16000 stays 32767.
TEST_P(MixTest, SumsSaturateShortOfFullScale) {
  // The right channel starts at 123 to show that it is overwritten with the left channel's mix and
  // not mixed by itself.
  short stereo[2] = {GetParam().played, 123};
  padrv_mix_samples(stereo, &GetParam().sound, 1);
  EXPECT_EQ(stereo[0], GetParam().result);
  EXPECT_EQ(stereo[1], GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Sums, MixTest,
                         ::testing::Values(MixCase{20000, 20000, 32766},
                                           MixCase{-20000, -20000, -32766},
                                           MixCase{16767, 16000, 32767},
                                           MixCase{-16767, -16000, -32767},
                                           MixCase{100, -250, -150}));

TEST_F(SoundCardDriverTest, DcFilterRemovesAConstantOffset) {
  Init();
  std::vector<short> s(5 * 8000, 1000);
  padrv_input_filter(&d_, s.data(), static_cast<int>(s.size()));
  EXPECT_GT(s.front(), 990);
  EXPECT_LT(std::abs(s.back()), 100);
}

// After a long offset near full scale, a swing to the other end goes past 16 bits.
TEST_F(SoundCardDriverTest, DcFilterSaturatesInsteadOfWrapping) {
  Init();
  // Eight seconds let the filter settle near -30000. Taking that from 32767 gives about 62767,
  // which would wrap to a negative sample in 16 bits. The second half does the same with the signs
  // turned.
  std::vector<short> s(8 * 8000, -30000);
  padrv_input_filter(&d_, s.data(), static_cast<int>(s.size()));
  short x[2] = {32767, 32767};
  padrv_input_filter(&d_, x, 2);
  EXPECT_EQ(x[0], 32767);

  Init();
  s.assign(8 * 8000, 30000);
  padrv_input_filter(&d_, s.data(), static_cast<int>(s.size()));
  short y[1] = {-32768};
  padrv_input_filter(&d_, y, 1);
  EXPECT_EQ(y[0], -32768);
}

TEST_F(SoundCardDriverTest, RepeatedSoundPlaysAgainAndTheOneBehindItStillMixes) {
  Init();
  const int behind = PlaySound(std::vector<short>(200, 7), 0);
  // 30 samples played three times last 90 frames: all 80 of the first callback and 10 of the
  // second. The other sound, 200 long, has 40 left after both, so it can still be stopped.
  const int repeated = PlaySound(std::vector<short>(30, 100), 2);  // newest: head of the list
  EXPECT_EQ(behind, 1);
  EXPECT_EQ(repeated, 2);
  std::vector<short> first = Play(), second = Play();
  for (int i = 0; i < 80; ++i) EXPECT_EQ(first[2 * i], 107) << i;
  for (int i = 0; i < 80; ++i) EXPECT_EQ(second[2 * i], i < 10 ? 107 : 7) << i;
  EXPECT_EQ(d_.stop_sound(&d_, repeated), 1);  // finished and gone after three plays
  EXPECT_EQ(d_.stop_sound(&d_, behind), 0);
}

TEST_F(SoundCardDriverTest, EndlessSoundRepeatsUntilStopped) {
  Init();
  const int id = PlaySound(std::vector<short>(7, 50), -1);
  // Each check runs a fresh callback, 400 in all. 80 is not a multiple of 7, so the sound's
  // restarts fall at shifting places in successive callbacks.
  for (int b = 0; b < 5; ++b)
    for (int i = 0; i < 80; ++i) ASSERT_EQ(Play()[2 * i], 50);
  EXPECT_EQ(d_.stop_sound(&d_, id), 0);
  EXPECT_EQ(Play()[0], 0);
}

TEST_F(SoundCardDriverTest, EmptySoundEndsAtOnceEvenWhenEndless) {
  Init();
  // The entry has neither samples nor a length. Repeating it can never fill a callback, so it has
  // to be dropped despite the endless count.
  SoundEntry e = {};
  e.repeatCount = -1;
  const int id = d_.play_sound(&d_, &e, 0);
  EXPECT_GT(id, 0);
  EXPECT_EQ(Play()[0], 0);  // returns instead of looping for ever
  EXPECT_EQ(d_.stop_sound(&d_, id), 1);
}

TEST_F(SoundCardDriverTest, StopSoundTakesOnlyThatSound) {
  Init();
  // The values 1, 10 and 100 make each sum name the sounds in it: 111 is all three, 101 the first
  // and the last.
  const int a = PlaySound(std::vector<short>(1000, 1), 0);
  const int b = PlaySound(std::vector<short>(1000, 10), 0);
  const int c = PlaySound(std::vector<short>(1000, 100), 0);
  EXPECT_EQ(d_.stop_sound(&d_, c + 10), 1);
  EXPECT_EQ(Play()[0], 111);
  EXPECT_EQ(d_.stop_sound(&d_, b), 0);
  EXPECT_EQ(Play()[0], 101);
  EXPECT_EQ(d_.stop_sound(&d_, b), 1);
  EXPECT_EQ(d_.stop_sound(&d_, a), 0);
  EXPECT_EQ(d_.stop_sound(&d_, c), 0);
}

TEST_F(SoundCardDriverTest, PlayingASoundStartsTheStreamsAndStopWaitsForItsEnd) {
  Init();
  EXPECT_TRUE(fake_pa::open_streams().empty());
  PlaySound(std::vector<short>(100, 5), 0);
  ASSERT_EQ(fake_pa::open_streams().size(), 1u);
  // No callback has run yet, so the sound is still pending and stop returns with the stream left
  // open. Closing it takes another stop after the sound's end.
  d_.stop(&d_);
  ASSERT_EQ(fake_pa::open_streams().size(), 1u) << "stopped while a sound played";
  Play();
  Play();  // the sound ends in the second buffer
  d_.stop(&d_);
  EXPECT_TRUE(fake_pa::open_streams().empty());
}

TEST_F(SoundCardDriverTest, RingSoundsPlayOnTheMainOutputWhenTheRingDeviceIsTheSame) {
  Init();
  PlaySound(std::vector<short>(100, 9), 0, 1);
  EXPECT_EQ(Ring(), nullptr);
  EXPECT_EQ(Play()[0], 9);
}

TEST_F(SoundCardDriverTest, RingSoundsGoToTheirOwnStreamOnAnotherDevice) {
  fake_pa::state().devices.push_back({"Handset", 1, 2});
  Init();
  d_.select_devices(&d_, 0, 0, 1);
  PlaySound(std::vector<short>(100, 9), 0, 1);
  PlaySound(std::vector<short>(100, 4), 0, 0);
  fake_pa::Stream *ring = Ring();
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->outputDevice, 1);
  EXPECT_TRUE(ring->started);
  EXPECT_EQ(Play(80, ring)[0], 9);
  EXPECT_EQ(Play()[0], 4);
}

TEST_F(SoundCardDriverTest, RingStreamThatWillNotOpenFallsBackToTheMainOutput) {
  fake_pa::state().devices.push_back({"Broken", 0, 1});  // no stereo output
  Init();
  d_.select_devices(&d_, 0, 0, 1);
  PlaySound(std::vector<short>(100, 9), 0, 1);
  EXPECT_EQ(Ring(), nullptr);
  EXPECT_EQ(Play()[0], 9);
}

TEST_F(SoundCardDriverTest, SelectingDevicesWhileRunningReopensOnThem) {
  fake_pa::state().devices.push_back({"Headset", 1, 2});
  Init();
  ASSERT_EQ(d_.start(&d_), 0);
  d_.select_devices(&d_, 1, 1, 1);
  std::vector<fake_pa::Stream *> open = fake_pa::open_streams();
  // One open stream means that the old one was closed and the new one is duplex. The headset has a
  // single input channel, so the fallback to mono input applies.
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]->inputDevice, 1);
  EXPECT_EQ(open[0]->outputDevice, 1);
  EXPECT_EQ(open[0]->inputChannels, 1);
}

struct FailureCase {
  const char *name;
  bool opensFail;  // else the streams open but will not start
};

class FailedStartTest : public SoundCardDriverTest,
                        public ::testing::WithParamInterface<FailureCase> {
 protected:
  // Called after Init, so initialization still finds a working card. 1000 is more starts than a
  // test makes, so they keep failing until the count is cleared.
  void Break() {
    if (GetParam().opensFail) fake_pa::state().devices[0] = {"Card", 0, 0};
    else fake_pa::state().failStarts = 1000;
  }
};

TEST_P(FailedStartTest, FifthFailureMakesTheDeviceUnusableAndIsReportedOnce) {
  Init();
  Break();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(d_.start(&d_), -1);
    EXPECT_TRUE(fake_pa::open_streams().empty()) << "a stream leaked on attempt " << i;
  }
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fake_engine::texts.empty());
  // After five failures start answers -1 without a library call, so this count must not move. The
  // message comes with these later calls, not with the fifth failure, and once for all three.
  const int calls = fake_pa::state().calls;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d_.start(&d_), -1);
  EXPECT_EQ(fake_pa::state().calls, calls) << "the library was asked again";
  ASSERT_EQ(fake_engine::texts.size(), 1u);
  EXPECT_EQ(fake_engine::texts[0].first, 4);
  EXPECT_EQ(fake_engine::texts[0].second,
            "voip audio: Can't open Audio Device, we tried 5 times.  Perhaps you do not have an "
            "input or output device?");
}

TEST_P(FailedStartTest, ASuccessfulStartClearsTheCount) {
  Init();
  // State holds unique_ptrs and cannot be copied whole, so just the devices are kept. Break may
  // overwrite the first of them.
  fake_pa::State saved = {};
  saved.devices = fake_pa::state().devices;
  testing::internal::CaptureStderr();
  // Two rounds of four failures make eight, past the limit of five. No message appears, so the
  // good start between them must have set the count back.
  for (int round = 0; round < 2; ++round) {
    Break();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d_.start(&d_), -1);
    fake_pa::state().devices = saved.devices;
    fake_pa::state().failStarts = 0;
    EXPECT_EQ(d_.start(&d_), 0);
    d_.stop(&d_);
  }
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fake_engine::texts.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailedStartTest,
                         ::testing::Values(FailureCase{"OpenFails", true},
                                           FailureCase{"StartFails", false}),
                         [](const testing::TestParamInfo<FailureCase> &i) {
                           return std::string(i.param.name);
                         });

TEST_F(SoundCardDriverTest, SeparateOutputThatWillNotStartClosesBothStreams) {
  fake_pa::state().duplexWorks = false;
  Init();
  // Set after Init, so that the counts are spent on start's own calls. The first attempt uses up
  // both, which is why the last start succeeds without a repair.
  fake_pa::state().passStarts = 1;  // the input stream starts, the output stream does not
  fake_pa::state().failStarts = 1;
  EXPECT_EQ(d_.start(&d_), -1);
  EXPECT_TRUE(fake_pa::open_streams().empty());
  EXPECT_EQ(d_.input_level_get(&d_), -1.0) << "the closed input stream's mixer was kept";
  EXPECT_EQ(d_.start(&d_), 0);
}

TEST_F(SoundCardDriverTest, LevelsGoThroughTheStreamsMixer) {
  Init();
  ASSERT_EQ(d_.start(&d_), 0);
  EXPECT_NEAR(d_.input_level_get(&d_), 0.6, 0.001);
  EXPECT_EQ(d_.input_level_set(&d_, 0.5), 0);
  EXPECT_EQ(fake_mixer::control(101)->value, 32767u);
  EXPECT_NEAR(d_.output_level_get(&d_), 60000 / 65535.0, 1e-6);  // wave-out
  EXPECT_EQ(d_.output_level_set(&d_, 0.5), 0);
  EXPECT_EQ(fake_mixer::control(211)->value, 32767u);
  EXPECT_EQ(d_.mic_boost_get(&d_), 0);
  EXPECT_EQ(d_.mic_boost_set(&d_, 1), 0);
  EXPECT_EQ(d_.mic_boost_get(&d_), 1);
  d_.stop(&d_);
  EXPECT_EQ(d_.output_level_set(&d_, 0.25), 0) << "the mixer outlives the stream's stop";
}

TEST_F(SoundCardDriverTest, SeparateStreamsUseTheOutputStreamsMixerForPlayback) {
  fake_pa::state().duplexWorks = false;
  Init();
  ASSERT_EQ(d_.start(&d_), 0);
  // Changed after start, so the driver has to read the level from the mixer now rather than return
  // one it kept.
  fake_mixer::control(211)->value = 1000;
  EXPECT_NEAR(d_.output_level_get(&d_), 1000 / 65535.0, 1e-6);
}

TEST_F(SoundCardDriverTest, WithoutAMixerLevelsAreUnknown) {
  // Set before Init, so neither initialization nor start gets a mixer. Both still succeed, and
  // just the level and boost calls report -1.
  fake_mixer::device.failOpen = true;
  Init();
  ASSERT_EQ(d_.start(&d_), 0);
  EXPECT_EQ(d_.input_level_get(&d_), -1.0);
  EXPECT_EQ(d_.output_level_get(&d_), -1.0);
  EXPECT_EQ(d_.input_level_set(&d_, 0.5), -1);
  EXPECT_EQ(d_.output_level_set(&d_, 0.5), -1);
  EXPECT_EQ(d_.mic_boost_get(&d_), -1);
  EXPECT_EQ(d_.mic_boost_set(&d_, 0), -1);
}

}  // namespace
