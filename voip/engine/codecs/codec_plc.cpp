#include "codec_plc.h"

#include <algorithm>

void codec_plc_fillin(plc_state_t* plc, int16_t* out, int n)
{
    if (plc->buf_ptr > 0 && plc->buf_ptr < PLC_HISTORY_LEN) {
        std::rotate(plc->history, plc->history + plc->buf_ptr, plc->history + PLC_HISTORY_LEN);
        plc->buf_ptr = 0;
    }
    plc_fillin(plc, out, n);
}
