// G.711 sample conversion: A-law computed per sample, mu-law by table lookup.
#pragma once

#include <cstdint>

uint8_t g711_alaw_encode(int16_t sample);
// The lower edge of the code's quantisation step (not the mid-step value).
int16_t g711_alaw_decode(uint8_t code);

// Builds the process-wide mu-law tables once; later calls do nothing.
void g711_ulaw_build_tables(void);

extern int16_t g_ulawExpand[256];
extern uint8_t g_ulawCompress[16384];

// Both need the tables built.
inline uint8_t g711_ulaw_encode(int16_t sample)
{
    return g_ulawCompress[static_cast<uint16_t>(sample) >> 2];
}

inline int16_t g711_ulaw_decode(uint8_t code)
{
    return g_ulawExpand[code];
}
