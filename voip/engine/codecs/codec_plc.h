// spandsp's loss concealment as the G.711 and GSM decoders use it.
#pragma once

#include <cstdint>

#include <spandsp/telephony.h>
#include <spandsp/plc.h>

// plc_fillin of n samples into out, writing nothing past out[n - 1]. Two things of
// spandsp's are worked around: at the start of a gap it writes a quarter pitch period
// (up to PLC_PITCH_OVERLAP_MAX samples) whatever n is, and it rotates its history ring
// with an overlapping memcpy.
void codec_plc_fillin(plc_state_t* plc, int16_t* out, int n);
