// G.711 sample conversion: A-law computed per sample, mu-law by table lookup.
#pragma once

#include <cstdint>

// Largest magnitude of each A-law segment.
constexpr int32_t kAlawSegmentEnd[8] = {255, 511, 1023, 2047, 4095, 8191, 16383, 32767};

inline uint8_t g711_alaw_encode(int16_t sample)
{
    int32_t mask;
    int32_t magnitude;
    if (sample >= 0) {
        mask = 0xD5;
        magnitude = sample;
    } else {
        mask = 0x55;
        magnitude = -static_cast<int32_t>(sample);
    }
    if (magnitude > 32767)
        return static_cast<uint8_t>(0x7F ^ mask);
    int32_t segment = 0;
    while (kAlawSegmentEnd[segment] < magnitude)
        segment++;
    int32_t step = segment < 2 ? (magnitude >> 4) & 15 : (magnitude >> (segment + 3)) & 15;
    return static_cast<uint8_t>(((segment << 4) | step) ^ mask);
}

// The lower edge of the code's quantisation step (not the mid-step value).
inline int16_t g711_alaw_decode(uint8_t code)
{
    int32_t v = code ^ 0x55;
    int32_t t = (v & 15) << 4;
    int32_t segment = (v >> 4) & 7;
    if (segment == 1)
        t += 256;
    else if (segment > 1)
        t = (t + 256) << (segment - 1);
    return static_cast<int16_t>((v & 0x80) ? t : -t);
}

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
