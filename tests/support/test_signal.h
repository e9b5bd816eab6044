// Test signals at 8000 samples a second, and what the sound tests measure of them.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace test_signal {

constexpr int kRate = 8000;
constexpr double kPi = 3.14159265358979323846;

inline std::vector<int16_t> Tone(double hz, size_t n, double amplitude, double offset = 0) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i)
    s[i] = static_cast<int16_t>(std::lround(offset + amplitude * std::sin(2 * kPi * hz * i / kRate)));
  return s;
}

// Share of a block's energy at one frequency (Goertzel); about 1 for a clean tone.
inline double ToneShare(const int16_t* s, size_t n, double hz) {
  const double c = 2 * std::cos(2 * kPi * hz / kRate);
  double s1 = 0, s2 = 0, total = 0;
  for (size_t i = 0; i < n; ++i) {
    const double s0 = s[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
    total += double(s[i]) * s[i];
  }
  const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
  return total > 0 ? 2 * power / (n * total) : 0;
}

// The lowest share over the 20-ms blocks of a stretch: a block of silence or a jump in the
// sound anywhere in it shows, however long the stretch.
inline double WeakestToneShare(const int16_t* s, size_t n, double hz) {
  constexpr size_t kBlock = kRate / 50;
  double weakest = n >= kBlock ? 1 : 0;
  for (size_t i = 0; i + kBlock <= n; i += kBlock)
    weakest = std::min(weakest, ToneShare(s + i, kBlock, hz));
  return weakest;
}

inline double Mean(const int16_t* s, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += s[i];
  return n ? sum / n : 0;
}

inline double Rms(const int16_t* s, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
  return n ? std::sqrt(sum / n) : 0;
}

// A file path from the test's environment; under Wine a Unix path is seen through Z:.
inline std::string EnvPath(const char* name) {
  const char* v = std::getenv(name);
  std::string path = v ? v : "";
#ifdef _WIN32
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
#endif
  return path;
}

inline std::vector<int16_t> ReadRaw(const std::string& path) {
  std::vector<int16_t> s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int16_t buf[1024];
    size_t got;
    while ((got = std::fread(buf, sizeof buf[0], 1024, f)) > 0) s.insert(s.end(), buf, buf + got);
    std::fclose(f);
  }
  return s;
}

// Natively each test case is its own process and they run side by side: each takes sound
// files of its own, named after it, and points the test sound device at them. Under Wine the
// cases of a program run one after another in one process, on the files the test was given.
inline void TakeOwnSoundFiles(const std::string& case_name, std::string* playback,
                              std::string* capture) {
#ifdef _WIN32
  (void)case_name, (void)playback, (void)capture;
#else
  *playback += "." + case_name;
  *capture += "." + case_name;
  setenv("QUILLORA_PLAYBACK_FILE", playback->c_str(), 1);
  setenv("QUILLORA_CAPTURE_FILE", capture->c_str(), 1);
#endif
}

// Written aside and renamed into place: test cases running in parallel may be reading it.
inline bool WriteRaw(const std::string& path, const std::vector<int16_t>& s) {
  const std::string tmp = path + "." + std::to_string(
      std::chrono::steady_clock::now().time_since_epoch().count());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(s.data(), sizeof s[0], s.size(), f) == s.size();
  ok = std::fclose(f) == 0 && ok;
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(path.c_str());  // Windows does not rename over a file
    ok = std::rename(tmp.c_str(), path.c_str()) == 0;
  }
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

}  // namespace test_signal
