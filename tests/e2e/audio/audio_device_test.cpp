// The sound-card driver on real devices: a tone handed to output is heard in the playback
// file, a tone in the capture file arrives through input with its offset filtered away,
// both at 8000 samples a second; and a device that cannot be opened is given up on.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "audio_driver.h"
#include "fake_engine.h"
#include "test_signal.h"

namespace {

using namespace test_signal;

constexpr int kFrame = 160;  // the engine's 20-ms frame

using Clock = std::chrono::steady_clock;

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
  // The capture file has to be there before the devices are enumerated.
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
  Init(std::vector<short>(8 * kRate, 0));
  std::remove(playback_.c_str());
  ASSERT_EQ(d_.start(&d_), 0);
  const std::vector<short> tone = Tone(1000, 2 * kRate, 8000);
  // Frames go out as the engine sends them: as time passes, a few frames ahead.
  const auto start = Clock::now();
  size_t sent = 0;
  while (sent < tone.size()) {
    const double secs = std::chrono::duration<double>(Clock::now() - start).count();
    const size_t due = static_cast<size_t>((secs + 0.06) * kRate);
    while (sent < tone.size() && sent + kFrame <= due) {
      d_.output(&d_, const_cast<short *>(&tone[sent]), kFrame);
      sent += kFrame;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Stopped once what is judged below has reached the file.
  const auto until = Clock::now() + std::chrono::seconds(10);
  for (std::vector<short> got = ReadRaw(playback_);
       ToneStart(got) + 12000 > got.size() && Clock::now() < until; got = ReadRaw(playback_))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(d_.stop(&d_), 0);

  const std::vector<short> got = ReadRaw(playback_);
  const size_t first = ToneStart(got);
  ASSERT_LE(first + 12000, got.size()) << "playback file holds " << got.size() << " samples";
  // One and a half seconds from the tone's start, at the tone's pitch and level, in every
  // block: nothing was lost, put in, resampled or garbled on the way.
  EXPECT_GT(WeakestToneShare(&got[first + 400], 11600, 1000), 0.9);
  EXPECT_NEAR(Rms(&got[first + 400], 11600), kMonoGain * 8000 / std::sqrt(2.0), kMonoGain * 800);
}

TEST_F(AudioDeviceTest, ToneInCaptureArrivesThroughInputWithoutItsOffset) {
  const double offset = 1500;
  Init(Tone(1000, 10 * kRate, 6000, offset));
  ASSERT_EQ(d_.start(&d_), 0);
  std::vector<short> got;
  const auto start = Clock::now();
  while (got.size() < 3u * kRate && Clock::now() - start < std::chrono::seconds(10)) {
    short frame[kFrame];
    int n = kFrame;
    ASSERT_EQ(d_.input(&d_, frame, &n), 0);
    ASSERT_TRUE(n == 0 || n == kFrame) << n;
    if (n) got.insert(got.end(), frame, frame + n);
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Real time: three seconds of sound take about three seconds.
  EXPECT_GT(std::chrono::duration<double>(Clock::now() - start).count(), 2.5);
  ASSERT_GE(got.size(), 3u * kRate);
  // The tone in every block from the first: no block of silence put in, none lost.
  EXPECT_GT(WeakestToneShare(&got[0], got.size(), 1000), 0.8);
  const short *tail = &got[got.size() - kRate / 2];
  EXPECT_GT(ToneShare(tail, kRate / 2, 1000), 0.9);
  EXPECT_NEAR(Rms(tail, kRate / 2), 6000 / std::sqrt(2.0), 900);
  // The offset decays with a two-second time constant: about a quarter is left after three.
  EXPECT_LT(std::abs(Mean(tail, kRate / 2)), offset / 3);
  EXPECT_GT(std::abs(Mean(&got[0], kRate / 4)), offset / 2);  // it was there at the start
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
