// A stand-in audio driver: captured samples come from a queue the test fills, played
// samples are collected, start and stop are counted, and every other operation is noted
// with whether the engine lock was held for it.
#pragma once

#include <stdint.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace fake_audio {
struct State {
  int running = 0;
  int starts = 0;
  int stops = 0;
  int startResult = 0;
  std::deque<int16_t> capture;
  std::vector<std::vector<int16_t>> played;  // one entry per output call
  std::vector<std::pair<std::string, bool>> controls;  // (operation, engine lock held)
};
State &state();
void reset();
void capture_tone(int samples, int amplitude);
}  // namespace fake_audio
