// spandsp's loss concealment as the G.711 and GSM decoders use it.
#pragma once

#include <cstdint>

#include <spandsp/telephony.h>
#include <spandsp/plc.h>

// plc_fillin of n samples. spandsp rotates its history ring with an overlapping memcpy when
// a gap starts; rotating it here first (the same result, done safely) leaves it nothing to move.
void codec_plc_fillin(plc_state_t* plc, int16_t* out, int n);
