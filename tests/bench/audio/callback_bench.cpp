// The stream callback runs on the sound library's real-time thread every 10 ms. This measures
// one 80-frame duplex buffer with received audio queued, two sounds mixed in and the
// microphone samples filtered, and reports it as a share of the 10-ms period.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "audio_driver.h"
#include "fake_pa18.h"
#include "padrv_internal.h"

namespace {

constexpr int kFrames = 80;
constexpr double kPeriodNs = 10e6;

SoundEntry Sound(int length, double hz) {
  SoundEntry e = {};
  e.samples = static_cast<short *>(std::malloc(length * sizeof(short)));
  for (int i = 0; i < length; ++i)
    e.samples[i] = static_cast<short>(8000 * std::sin(2 * 3.14159265358979 * hz * i / 8000));
  e.length = length;
  e.owned = 1;
  e.repeatCount = -1;
  return e;
}

void BM_StreamCallbackTwoSounds(benchmark::State &state) {
  fake_pa::reset();
  AudioDriver d = {};
  padrv_initialize(&d);
  SoundEntry ring = Sound(8000, 440), key = Sound(1234, 941);
  d.play_sound(&d, &ring, 1);  // the ring device is the output: both mix here
  d.play_sound(&d, &key, 0);

  std::vector<short> in(kFrames * 2), out(kFrames * 2), frame(kFrames), captured(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    in[2 * i] = in[2 * i + 1] = static_cast<short>(300 + 5000 * std::sin(i * 0.3));
    frame[i] = static_cast<short>(4000 * std::cos(i * 0.2));
  }
  double totalNs = 0;
  for (auto _ : state) {
    // The engine's side, outside the measured time: one buffer received, one captured.
    d.output(&d, frame.data(), kFrames);
    const auto t0 = std::chrono::steady_clock::now();
    padrv_stream_callback(in.data(), out.data(), kFrames, 0, &d);
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(out.data());
    int n = kFrames;
    d.input(&d, captured.data(), &n);
    const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
    totalNs += ns;
    state.SetIterationTime(ns * 1e-9);
  }
  state.counters["share_of_10ms_percent"] =
      totalNs / static_cast<double>(state.iterations()) / kPeriodNs * 100;
  d.destroy(&d);
}
BENCHMARK(BM_StreamCallbackTwoSounds)->UseManualTime();

}  // namespace
