// A small PNG writer: 8-bit RGB, the image data in stored (uncompressed) deflate blocks.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "ui_driver.h"

namespace ui_driver {

namespace {

// Builds a whole PNG in memory and writes it out in one go. SavePng flattens the pixels into rows
// with a filter byte in front, StoredZlib wraps these rows as a zlib stream, and PutChunk frames
// header, data and end with a length and a CRC. The CRC guards a chunk's type and data, the
// Adler-32 sum the unwrapped rows.
uint32_t Crc32(const unsigned char* p, size_t n, uint32_t crc = 0) {
  static uint32_t table[256];
  // Entry 0 is zero even in a filled table, so entry 1 serves as the sign that the table has been
  // built.
  if (!table[1]) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
  }
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t Adler32(const std::string& data) {
  uint32_t a = 1, b = 0;
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

void PutBE32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
  // The length counts the data alone, while the CRC below also covers the four type letters.
  PutBE32(out, uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  PutBE32(out, Crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}

// A zlib stream of stored deflate blocks (at most 65535 bytes each).
std::string StoredZlib(const std::string& raw) {
  std::string z = "\x78\x01";
  size_t pos = 0;
  do {
    const size_t n = std::min<size_t>(raw.size() - pos, 65535);
    // 70000 bytes give blocks of 65535 and 4465, the second marked last; empty input still yields
    // one empty last block.
    const bool last = pos + n == raw.size();
    z += char(last ? 1 : 0);
    z += char(n & 0xFF);
    z += char(n >> 8);
    z += char(~n & 0xFF);
    z += char((~n >> 8) & 0xFF);
    z.append(raw, pos, n);
    pos += n;
  } while (pos < raw.size());
  PutBE32(z, Adler32(raw));
  return z;
}

}  // namespace

bool SavePng(const Image& image, const std::string& path) {
  if (image.Empty()) return false;
  std::string raw;
  raw.reserve(size_t(image.height) * (1 + 3 * size_t(image.width)));
  for (int y = 0; y < image.height; ++y) {
    raw += '\0';  // filter: none
    for (int x = 0; x < image.width; ++x) {
      const COLORREF c = image.At(x, y);
      raw += char(GetRValue(c));
      raw += char(GetGValue(c));
      raw += char(GetBValue(c));
    }
  }
  std::string header;
  PutBE32(header, uint32_t(image.width));
  PutBE32(header, uint32_t(image.height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter choice, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", StoredZlib(raw));
  PutChunk(png, "IEND", "");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose stands before the && so that the file is closed even after a short write; its result
  // counts because buffered bytes may fail to reach the disk only then.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace ui_driver
