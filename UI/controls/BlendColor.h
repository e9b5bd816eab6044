#pragma once
#include <cstdint>

// Mixes two colours (0x00BBGGRR) channel by channel: a * f + b * (1 - f), in single
// precision, truncated. Labels draw their shadow in BlendColor(0.8, shadow, text).
uint32_t BlendColor(float f, uint32_t a, uint32_t b);
