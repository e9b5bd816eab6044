#pragma once
#include <cstddef>
#include <cstdint>

// The format and sample data of a RIFF WAVE file held in memory.
struct WaveSound {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  size_t dataOffset = 0;  // of the "data" chunk's samples, from the file's first byte
  size_t dataLength = 0;  // whole sample frames only
};

// Walks the file's chunks within its size: false unless it is RIFF WAVE with a PCM "fmt "
// chunk whose fields agree with each other and a "data" chunk that lies inside the file.
bool ParseWaveFile(const unsigned char* bytes, size_t size, WaveSound& out);

// Milliseconds that `bytes` of the sound take to play.
uint32_t WavePlayMs(size_t bytes, uint32_t avgBytesPerSec);
