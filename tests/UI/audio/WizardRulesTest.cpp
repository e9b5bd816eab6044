/*
 * Tests the WAVE parser, the playing-time calculation and the choice of a device by name, all on
 * data built in memory. The helpers nest: Put16 and Put32 write fields, Fmt and Chunk build on
 * them, and Riff wraps the joined chunks into a file. Malformed files are made by building a good
 * one and then changing single bytes or its length, so the offsets used there depend on the layout
 * these helpers produce.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DeviceMatch.h"
#include "WaveChunks.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Lowest byte first, as RIFF requires: 400 becomes 90 01 00 00 in hex.
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
// An odd body gets a padding byte that the size field does not count. A 9-byte body thus takes 8 +
// 9 + 1 = 18 bytes, which is the shift expected in the odd LIST case.
void Chunk(Bytes& b, const char* id, const Bytes& body) {
  b.insert(b.end(), id, id + 4);
  Put32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1)
    b.push_back(0);
}
// Derives the dependent fields so that they agree: 2 channels of 16 bits give a block of 4 bytes,
// and at 22050 Hz 88200 bytes per second. The body is 16 bytes long.
Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  Bytes f;
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  Put16(f, tag);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * align);
  Put16(f, align);
  Put16(f, bits);
  return f;
}
// The size field counts what follows it, so the 4 bytes of "WAVE" are included but not the first
// 8. A nonzero sizeSlack makes the field disagree with the real length.
Bytes Riff(const Bytes& chunks, int sizeSlack = 0) {
  const char riff[] = "RIFF", wave[] = "WAVE";
  Bytes b(riff, riff + 4);
  Put32(b, static_cast<uint32_t>(4 + chunks.size() + sizeSlack));
  b.insert(b.end(), wave, wave + 4);
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}
Bytes WithChunk(const char* id, const Bytes& body) {
  Bytes b;
  Chunk(b, id, body);
  return b;
}

// A file of a "fmt " chunk and a "data" chunk.
Bytes Wave(const Bytes& fmt, const Bytes& data) {
  return Riff(Join({WithChunk("fmt ", fmt), WithChunk("data", data)}));
}

// The offset and length are compared only where ok is true.
struct WaveCase {
  const char* name;
  Bytes file;
  bool ok;
  size_t dataOffset;
  size_t dataLength;
};

}  // namespace

TEST(WaveChunks, AcceptsOnlyWellFormedPcmAndFindsTheSamples) {
  const Bytes stereo = Fmt(1, 2, 22050, 16);
  const Bytes samples(400, 7);
  Bytes lyingFmt = stereo;
  // Byte 8 follows the tag, the channels and the 4-byte rate, so this turns 88200 into 88201.
  lyingFmt[8] ^= 1;  // bytes per second no longer rate x block
  Bytes shortData = Wave(stereo, samples);
  shortData.resize(shortData.size() - 100);  // the data chunk says more than there is
  Bytes riffTooBig = Riff(Join({WithChunk("fmt ", stereo), WithChunk("data", samples)}), 5000);
  Bytes trailing = Wave(stereo, samples);
  trailing.resize(trailing.size() + 64, 0xAA);  // bytes after the RIFF's end are ignored
  Bytes wrongRiff = Wave(stereo, samples);
  wrongRiff[8] = 'X';
  Bytes hugeChunk = Riff(Join({WithChunk("fmt ", stereo), WithChunk("LIST", Bytes(10))}));
  // Skips the 12-byte RIFF header, the 24-byte fmt chunk, the LIST id and three size bytes to
  // reach the highest one. The size of 10 becomes 0xFF00000A.
  hugeChunk[12 + 24 + 4 + 3] = 0xFF;  // LIST size near 4 GB
  Bytes riffSizeZero = Wave(stereo, samples);
  // The size is 4 + 24 + 408 = 436, which fits in two bytes, so clearing these two makes the whole
  // field 0.
  riffSizeZero[4] = 0;
  riffSizeZero[5] = 0;

  // The usual samples start at 12 + 24 + 8 = 44, and two more fmt bytes move them to 46. Of 402
  // data bytes in blocks of 4, only 400 make whole frames.
  const std::vector<WaveCase> cases = {
      {"canonical 44-byte header", Wave(stereo, samples), true, 44, 400},
      {"a LIST chunk of odd length before the data",
       Riff(Join({WithChunk("fmt ", stereo), WithChunk("LIST", Bytes(9, 1)), WithChunk("data", samples)})),
       true, 44 + 18, 400},
      {"an 18-byte fmt chunk", Wave(Join({stereo, Bytes(2)}), samples), true, 46, 400},
      {"a partial last frame is dropped", Wave(stereo, Bytes(402, 1)), true, 44, 400},
      {"bytes after the RIFF's end", trailing, true, 44, 400},
      {"the RIFF claims more than the file holds, the chunks fit", riffTooBig, true, 44, 400},
      {"mono 8000 Hz", Wave(Fmt(1, 1, 8000, 16), samples), true, 44, 400},
      {"data chunk beyond the end", shortData, false, 0, 0},
      {"not WAVE", wrongRiff, false, 0, 0},
      {"no data chunk", Riff(WithChunk("fmt ", stereo)), false, 0, 0},
      {"data before fmt", Riff(Join({WithChunk("data", samples), WithChunk("fmt ", stereo)})),
       false, 0, 0},
      {"not PCM", Wave(Fmt(3, 2, 22050, 32), samples), false, 0, 0},
      {"fmt shorter than 16 bytes", Wave(Bytes(stereo.begin(), stereo.begin() + 14), samples),
       false, 0, 0},
      {"fields that disagree", Wave(lyingFmt, samples), false, 0, 0},
      {"empty data", Wave(stereo, {}), false, 0, 0},
      {"a chunk size near 4 GB", hugeChunk, false, 0, 0},
      {"a RIFF size below 4, header only", Bytes{'R', 'I', 'F', 'F', 3, 0, 0, 0, 'W', 'A', 'V', 'E'},
       false, 0, 0},
      {"a RIFF size of 0 before whole chunks", riffSizeZero, false, 0, 0},
      {"only a header", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, 0, 0},
      {"nothing", Bytes{}, false, 0, 0},
  };
  for (const WaveCase& c : cases) {
    WaveSound s;
    EXPECT_EQ(ParseWaveFile(c.file.data(), c.file.size(), s), c.ok) << c.name;
    if (!c.ok)
      continue;
    EXPECT_EQ(s.dataOffset, c.dataOffset) << c.name;
    EXPECT_EQ(s.dataLength, c.dataLength) << c.name;
    // Guards a player that reads the whole range: it must end within the file.
    EXPECT_LE(s.dataOffset + s.dataLength, c.file.size()) << c.name;
  }
}

TEST(WaveChunks, ReadsTheFormatFields) {
  const Bytes file = Wave(Fmt(1, 2, 22050, 16), Bytes(80764, 0));
  WaveSound s;
  ASSERT_TRUE(ParseWaveFile(file.data(), file.size(), s));
  EXPECT_EQ(s.formatTag, 1);
  EXPECT_EQ(s.channels, 2);
  EXPECT_EQ(s.samplesPerSec, 22050u);
  EXPECT_EQ(s.avgBytesPerSec, 88200u);
  EXPECT_EQ(s.blockAlign, 4);
  EXPECT_EQ(s.bitsPerSample, 16);
  // 80764 bytes at 88200 per second last 915.69 ms, which must come out as 916 and not be cut to
  // 915. A rate of 0 gives 0 instead of a division by zero.
  EXPECT_EQ(WavePlayMs(s.dataLength, s.avgBytesPerSec), 916u);
  EXPECT_EQ(WavePlayMs(40000, 16000), 2500u);
  EXPECT_EQ(WavePlayMs(100, 0), 0u);
}

TEST(DeviceMatch, DefaultNamePicksTheLastForTheListAndTheFirstForPlayback) {
  const std::vector<std::string> devices = {"default", "USB Phone", "quillora_any_format",
                                            "usb phone"};
  struct Case {
    const char* defaultName;
    int preselect;
    int playback;
  };
  const Case cases[] = {
      // Case is ignored; the list takes the last, playback the first.
      {"USB Phone", 3, 1},
      {"QUILLORA_ANY_FORMAT", 2, 2},
      {"default", 0, 0},
      {"", 0, 0},                       // no default stored
      {"USB Phone ", 0, 0},             // a name must match whole
      {"USB", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PreselectDevice(devices, c.defaultName), c.preselect) << c.defaultName;
    EXPECT_EQ(FirstDeviceNamed(devices, c.defaultName), c.playback) << c.defaultName;
  }
  // An empty list also gives 0, the same as no match or a match on the first entry. The result
  // alone does not show that a device exists at that index.
  EXPECT_EQ(PreselectDevice({}, "default"), 0);
  EXPECT_EQ(FirstDeviceNamed({}, "default"), 0);
}
