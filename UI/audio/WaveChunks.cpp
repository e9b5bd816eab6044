/*
 * Finds the format and sample data of a RIFF WAVE image by walking its chunks in file order, and
 * converts byte counts to playing time. The walk fills a local WaveSound and copies it to the
 * caller only once a usable "data" chunk follows a valid "fmt " chunk, so a failed parse leaves
 * the output untouched.
 */
#include "WaveChunks.h"

#include <cstring>

namespace {

constexpr uint16_t kPcm = 1;
constexpr size_t kChunkHeader = 8;
constexpr size_t kFmtSize = 16;

uint16_t Word(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Dword(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool FormatAgrees(const WaveSound& s) {
  return s.formatTag == kPcm && s.channels >= 1 && s.channels <= 2 &&
         (s.bitsPerSample == 8 || s.bitsPerSample == 16) && s.samplesPerSec > 0 &&
         s.blockAlign == s.channels * s.bitsPerSample / 8 &&
         s.avgBytesPerSec == s.samplesPerSec * s.blockAlign;
}

}  // namespace

bool ParseWaveFile(const unsigned char* bytes, size_t size, WaveSound& out) {
  if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 ||
      std::memcmp(bytes + 8, "WAVE", 4) != 0)
    return false;
  // A RIFF size beyond the bytes at hand is not trusted; the chunks must fit in both.
  const size_t riffEnd = static_cast<size_t>(Dword(bytes + 4)) + kChunkHeader;
  // A RIFF that does not even hold its own "WAVE" would put the end before the first chunk.
  if (riffEnd < 12)
    return false;
  const size_t end = riffEnd < size ? riffEnd : size;
  WaveSound s;
  bool haveFormat = false;
  size_t at = 12;
  // The subtraction cannot wrap: end is at least 12 here, and the check on next keeps at from
  // passing end.
  while (end - at >= kChunkHeader) {
    const unsigned char* chunk = bytes + at;
    const size_t length = Dword(chunk + 4);
    const size_t body = at + kChunkHeader;
    // Compared with the room left rather than by adding length to body, which could overflow where
    // size_t is 32 bits.
    if (length > end - body)
      return false;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < kFmtSize)
        return false;
      const unsigned char* f = bytes + body;
      s.formatTag = Word(f);
      s.channels = Word(f + 2);
      s.samplesPerSec = Dword(f + 4);
      s.avgBytesPerSec = Dword(f + 8);
      s.blockAlign = Word(f + 12);
      s.bitsPerSample = Word(f + 14);
      if (!FormatAgrees(s))
        return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat)
        return false;
      s.dataOffset = body;
      // Drops a trailing partial frame: 1003 bytes with a blockAlign of 4 give 1000. FormatAgrees
      // has already ruled out a zero blockAlign.
      s.dataLength = length - length % s.blockAlign;
      if (s.dataLength == 0)
        return false;
      out = s;
      return true;
    }
    // Chunks are padded to an even length.
    const size_t next = body + length + (length & 1);
    if (next > end)
      return false;
    at = next;
  }
  return false;
}

uint32_t WavePlayMs(size_t bytes, uint32_t avgBytesPerSec) {
  if (avgBytesPerSec == 0)
    return 0;
  // Rounds up, in 64 bits so that the product does not overflow: 1 byte at 16000 bytes a second
  // gives 1 ms, 16384 bytes give 1024 ms.
  return static_cast<uint32_t>((static_cast<uint64_t>(bytes) * 1000 + avgBytesPerSec - 1) /
                               avgBytesPerSec);
}
