/*
 * Walks the three low bytes, so the result's top byte stays 0; f = 0.5 over channels 200 and 100
 * gives 150.
 */
#include "BlendColor.h"

uint32_t BlendColor(float f, uint32_t a, uint32_t b) {
  uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const float ac = static_cast<float>((a >> shift) & 0xFF);
    const float bc = static_cast<float>((b >> shift) & 0xFF);
    const float mixed = ac * f + bc * (1.0f - f);
    result |= (static_cast<uint32_t>(mixed) & 0xFF) << shift;
  }
  return result;
}
