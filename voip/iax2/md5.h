// MD5 message digest (RFC 1321), for the challenge answers of registration and calls.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct Md5Context {
  uint32_t buf[4];
  uint32_t bits[2];
  unsigned char in[64];
};

void Md5Init(Md5Context *ctx);
void Md5Update(Md5Context *ctx, const unsigned char *data, size_t len);
void Md5Final(unsigned char digest[16], Md5Context *ctx);
void Md5Transform(uint32_t buf[4], const uint32_t in[16]);
// Loads 32-bit little-endian words from bytes, whatever the host's byte order.
void Md5ByteReverse(uint32_t *out, const unsigned char *in, unsigned words);
