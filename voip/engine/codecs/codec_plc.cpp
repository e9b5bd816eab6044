#include "codec_plc.h"

#include <algorithm>
#include <cstring>

void codec_plc_fillin(plc_state_t* plc, int16_t* out, int n)
{
    if (n <= 0)
        return;
    // The same rotation spandsp makes, done safely, leaves it nothing to move.
    if (plc->buf_ptr > 0 && plc->buf_ptr < PLC_HISTORY_LEN) {
        std::rotate(plc->history, plc->history + plc->buf_ptr, plc->history + PLC_HISTORY_LEN);
        plc->buf_ptr = 0;
    }
    if (n >= PLC_PITCH_OVERLAP_MAX) {
        plc_fillin(plc, out, n);
        return;
    }
    int16_t frame[PLC_PITCH_OVERLAP_MAX];
    plc_fillin(plc, frame, n);
    memcpy(out, frame, static_cast<size_t>(n) * sizeof(int16_t));
}
