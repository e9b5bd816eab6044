// The sound-card driver on real devices: a tone handed to output is heard in the playback
// file, a tone in the capture file arrives through input with its offset filtered away,
// both at 8000 samples a second; and a device that cannot be opened is given up on.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audio_driver.h"
#include "fake_engine.h"
#include "platform.h"
#include "test_signal.h"

namespace {

using namespace test_signal;

constexpr int kFrame = 160;  // the engine's 20-ms frame
constexpr unsigned kPassMs = 5;  // the engine's processing pass
constexpr double kLead = 0.06;  // how far ahead of playback the engine keeps the output
// The driver's input ring: 8192 bytes.
constexpr size_t kInputRingSamples = 4096;
// Even a time-critical thread can be held up on a loaded machine. A run in which the test's
// own side fell behind the device says nothing of the device, so it is set aside, on that
// record alone and before its sound is looked at, and the run is repeated.
constexpr int kRuns = 3;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The driver plays the same samples on both channels; the test device is mono. Natively our
// PortAudio layer mixes the pair down to one, Wine's wave devices add them.
#ifdef _WIN32
constexpr double kMonoGain = 2;
#else
constexpr double kMonoGain = 1;
#endif

// Where the tone starts in a playback file, after the leading silence.
size_t ToneStart(const std::vector<short> &s) {
  size_t first = 0;
  while (first < s.size() && std::abs(s[first]) < 1000) ++first;
  return first;
}

// Runs fn as the engine runs its passes: on a time-critical thread, with fine timer ticks.
struct Pass {
  void (*fn)(void *);
  void *arg;
};

void TimeCriticalMain(void *arg) {
  const Pass &p = *static_cast<Pass *>(arg);
  plat_timer_resolution_begin();
  p.fn(p.arg);
  plat_timer_resolution_end();
}

void RunTimeCritical(void (*fn)(void *), void *arg) {
  Pass pass = {fn, arg};
  PlatThread t = {};
  ASSERT_EQ(plat_thread_start(&t, TimeCriticalMain, &pass, 1), 0);
  // Its records live on this stack: a thread that never ends cannot be left running.
  if (plat_thread_join(&t, 60000) != 0) abort();
}

// The engine's side of playback: every pass tops the output up to kLead ahead of real time.
// On waking, before the top-up, is when the least is queued; the least lead seen there tells
// whether the ring could have run dry. The stream takes whole buffers, so the ring can empty
// a little before the clock says it should: less than a frame ahead counts as behind.
struct Producer {
  AudioDriver *d;
  const std::vector<short> *tone;
  double leastLead;  // seconds

  bool KeptUp() const { return leastLead >= double(kFrame) / kRate; }
};

void Produce(void *arg) {
  Producer &p = *static_cast<Producer *>(arg);
  const std::vector<short> &tone = *p.tone;
  const auto start = Clock::now();
  size_t sent = 0;
  p.leastLead = kLead;
  while (sent < tone.size()) {
    const double secs = SecondsSince(start);
    if (sent) p.leastLead = std::min(p.leastLead, double(sent) / kRate - secs);
    const size_t due = static_cast<size_t>((secs + kLead) * kRate);
    while (sent < tone.size() && sent + kFrame <= due) {
      p.d->output(p.d, const_cast<short *>(&tone[sent]), kFrame);
      sent += kFrame;
    }
    plat_sleep_ms(kPassMs);
  }
}

// The engine's side of capture: every pass takes the frames that have arrived. A pass that
// finds a full ring's worth waiting may have come after the ring overflowed.
struct Consumer {
  AudioDriver *d;
  std::vector<short> got;
  size_t mostWaiting;  // samples taken in one pass
  double seconds;
  int badResult, badCount;  // the first input that was neither a whole frame nor none

  bool KeptUp() const { return mostWaiting + kFrame <= kInputRingSamples; }
};

void Consume(void *arg) {
  Consumer &c = *static_cast<Consumer *>(arg);
  const auto start = Clock::now();
  while (c.got.size() < 3u * kRate && SecondsSince(start) < 10) {
    size_t taken = 0;
    for (;;) {
      short frame[kFrame];
      int n = kFrame;
      const int result = c.d->input(c.d, frame, &n);
      if (result != 0 || (n != 0 && n != kFrame)) {
        c.badResult = result;
        c.badCount = n;
        return;
      }
      if (!n) break;
      c.got.insert(c.got.end(), frame, frame + n);
      taken += n;
    }
    c.mostWaiting = std::max(c.mostWaiting, taken);
    plat_sleep_ms(kPassMs);
  }
  c.seconds = SecondsSince(start);
}

class AudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    playback_ = EnvPath("QUILLORA_PLAYBACK_FILE");
    capture_ = EnvPath("QUILLORA_CAPTURE_FILE");
    ASSERT_FALSE(playback_.empty()) << "QUILLORA_PLAYBACK_FILE is not set";
    ASSERT_FALSE(capture_.empty()) << "QUILLORA_CAPTURE_FILE is not set";
    TakeOwnSoundFiles(::testing::UnitTest::GetInstance()->current_test_info()->name(),
                      &playback_, &capture_);
    fake_engine::texts.clear();
  }
  void TearDown() override {
    if (d_.destroy) d_.destroy(&d_);
  }
  // The capture file has to be there before the devices are enumerated. Each call starts
  // from a fresh driver, with empty rings.
  void Init(const std::vector<short> &capture) {
    ASSERT_TRUE(WriteRaw(capture_, capture));
    fake_engine::attach(&d_);
    ASSERT_EQ(padrv_initialize(&d_), 0);
    ASSERT_GT(d_.numDevices, 0);
  }

  AudioDriver d_ = {};
  std::string playback_, capture_;
};

TEST_F(AudioDeviceTest, ToneHandedToOutputIsPlayed) {
  const std::vector<short> tone = Tone(1000, 2 * kRate, 8000);
  std::string setAside;
  for (int run = 0; run < kRuns; ++run) {
    ASSERT_NO_FATAL_FAILURE(Init(std::vector<short>(8 * kRate, 0)));
    std::remove(playback_.c_str());
    ASSERT_EQ(d_.start(&d_), 0);
    Producer producer = {&d_, &tone, 0};
    ASSERT_NO_FATAL_FAILURE(RunTimeCritical(Produce, &producer));
    // Stopped once what is judged below has reached the file.
    const auto until = Clock::now() + std::chrono::seconds(10);
    for (std::vector<short> got = ReadRaw(playback_);
         ToneStart(got) + 12000 > got.size() && Clock::now() < until; got = ReadRaw(playback_))
      plat_sleep_ms(20);
    ASSERT_EQ(d_.stop(&d_), 0);
    const std::string lead =
        "the test's producer kept at least " + std::to_string(producer.leastLead * 1000) +
        " ms ahead of playback";
    if (!producer.KeptUp()) {
      setAside += "\n  " + lead;
      std::printf("run %d set aside: %s\n", run + 1, lead.c_str());
      continue;
    }

    const std::vector<short> got = ReadRaw(playback_);
    const size_t first = ToneStart(got);
    ASSERT_LE(first + 12000, got.size()) << "playback file holds " << got.size() << " samples";
    // One and a half seconds from the tone's start, at the tone's pitch and level, in every
    // block: nothing was lost, put in, resampled or garbled on the way.
    EXPECT_GT(WeakestToneShare(&got[first + 400], 11600, 1000), 0.9) << lead;
    EXPECT_NEAR(Rms(&got[first + 400], 11600), kMonoGain * 8000 / std::sqrt(2.0),
                kMonoGain * 800)
        << lead;
    return;
  }
  FAIL() << "in every run the test's own producer fell behind playback, so the output ring "
            "could have run dry; nothing was judged of the device:"
         << setAside;
}

TEST_F(AudioDeviceTest, ToneInCaptureArrivesThroughInputWithoutItsOffset) {
  const double offset = 1500;
  std::string setAside;
  for (int run = 0; run < kRuns; ++run) {
    ASSERT_NO_FATAL_FAILURE(Init(Tone(1000, 10 * kRate, 6000, offset)));
    ASSERT_EQ(d_.start(&d_), 0);
    Consumer consumer = {&d_, {}, 0, 0, 0, 0};
    ASSERT_NO_FATAL_FAILURE(RunTimeCritical(Consume, &consumer));
    ASSERT_EQ(consumer.badResult, 0);
    ASSERT_TRUE(consumer.badCount == 0 || consumer.badCount == kFrame) << consumer.badCount;
    const std::string waiting = "the test's consumer found at most " +
                                std::to_string(consumer.mostWaiting) + " samples waiting";
    if (!consumer.KeptUp()) {
      setAside += "\n  " + waiting;
      std::printf("run %d set aside: %s\n", run + 1, waiting.c_str());
      continue;
    }

    const std::vector<short> &got = consumer.got;
    // Real time: three seconds of sound take about three seconds.
    EXPECT_GT(consumer.seconds, 2.5);
    ASSERT_GE(got.size(), 3u * kRate);
    // The tone in every block from the first: no block of silence put in, none lost.
    EXPECT_GT(WeakestToneShare(&got[0], got.size(), 1000), 0.8) << waiting;
    const short *tail = &got[got.size() - kRate / 2];
    EXPECT_GT(ToneShare(tail, kRate / 2, 1000), 0.9);
    EXPECT_NEAR(Rms(tail, kRate / 2), 6000 / std::sqrt(2.0), 900);
    // The offset decays with a two-second time constant: about a quarter is left after three.
    EXPECT_LT(std::abs(Mean(tail, kRate / 2)), offset / 3);
    EXPECT_GT(std::abs(Mean(&got[0], kRate / 4)), offset / 2);  // it was there at the start
    return;
  }
  FAIL() << "in every run the test's own consumer fell behind capture, so the input ring "
            "could have overflowed; nothing was judged of the device:"
         << setAside;
}

TEST_F(AudioDeviceTest, DeviceThatCannotBeOpenedIsGivenUpAfterFiveTries) {
  Init(std::vector<short>(kRate, 0));
  d_.select_devices(&d_, d_.numDevices + 5, d_.numDevices + 5, d_.numDevices + 5);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 7; ++i) EXPECT_EQ(d_.start(&d_), -1);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(fake_engine::texts.size(), 1u);
  EXPECT_EQ(fake_engine::texts[0].first, 4);
  EXPECT_NE(fake_engine::texts[0].second.find("we tried 5 times"), std::string::npos);
}

}  // namespace
