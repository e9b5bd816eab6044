// The dialer's key tones (DTMF pairs) in what the test sound device played.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_signal.h"

namespace key_tone {

constexpr double kLow[] = {697, 770, 852, 941};
constexpr double kHigh[] = {1209, 1336, 1477};
constexpr char kKeys[] = "123456789*0#";  // row by row, as the pairs go

// 50 ms: long enough to tell the pairs apart, short against a key tone.
constexpr size_t kBlock = test_signal::kRate / 20;
constexpr int kOnsetLevel = 1000;

// The key whose pair sounds in a block: its two frequencies strong and the other five weak;
// 0 when no key's.
inline char KeyHeard(const int16_t* s, size_t n) {
  auto strongest = [&](const double* hz, int count) {
    int strong = -1;
    for (int i = 0; i < count; ++i) {
      const double share = test_signal::ToneShare(s, n, hz[i]);
      if (share > 0.3 && strong < 0) strong = i;
      else if (share >= 0.05) return -1;
    }
    return strong;
  };
  const int row = strongest(kLow, 4), column = strongest(kHigh, 3);
  return row < 0 || column < 0 ? 0 : kKeys[row * 3 + column];
}

inline char KeyHeard(const std::vector<int16_t>& block) {
  return KeyHeard(block.data(), block.size());
}

// Each frequency's share of a block, for a failure's message.
inline std::string Shares(const std::vector<int16_t>& block) {
  std::string text;
  for (const double* group : {kLow, kHigh})
    for (int i = 0; i < (group == kLow ? 4 : 3); ++i)
      text += std::to_string(int(group[i])) + " Hz " +
              std::to_string(test_signal::ToneShare(block.data(), block.size(), group[i])) + "; ";
  return text;
}

// The block of each tone in a recording: kBlock samples from half a block past its onset
// (the first sample of kOnsetLevel or more after quiet). A tone not yet played that far is
// left out.
inline std::vector<std::vector<int16_t>> ToneBlocks(const std::vector<int16_t>& s) {
  std::vector<std::vector<int16_t>> blocks;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::abs(s[i]) < kOnsetLevel) ++i;
    const size_t start = i + kBlock / 2;
    if (start + kBlock > s.size()) break;
    blocks.emplace_back(s.begin() + start, s.begin() + start + kBlock);
    // On to the quiet after this tone: a key tone has no gap of 10 ms inside it.
    size_t quiet = 0;
    for (i = start; i < s.size() && quiet < test_signal::kRate / 100; ++i)
      quiet = std::abs(s[i]) < kOnsetLevel ? quiet + 1 : 0;
  }
  return blocks;
}

// The keys heard in a recording, in order ('?' for a tone that is no key's pair).
inline std::string KeysHeard(const std::vector<int16_t>& s) {
  std::string keys;
  for (const std::vector<int16_t>& block : ToneBlocks(s)) {
    const char key = KeyHeard(block);
    keys += key ? key : '?';
  }
  return keys;
}

}  // namespace key_tone
