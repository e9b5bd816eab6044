// codecLib's driver 16: G.729 Annex A over our G.729 kit. Frames are 80 samples and
// 10 bytes in the bit order of ITU-T G.729, as IAX2 and RTP carry them.
#pragma once

#include <cstdint>

#include "codec_lib.h"

int32_t g729DrvOpen(CodecHandle* handle, int16_t trace);
int32_t g729DrvClose(CodecHandle* handle, int16_t trace);
int32_t g729DrvReset(CodecHandle* handle, int16_t trace);
int32_t g729DrvEncode(CodecHandle* handle, const int16_t* frame, uint8_t* out, int32_t* produced,
                      CodecParamBlock* params, int16_t trace);
int32_t g729DrvDecode(CodecHandle* handle, const uint8_t* payload, int32_t remaining, int32_t* used, int16_t* out,
                      int32_t* produced, CodecParamBlock* params, int16_t trace);
int32_t g729DrvQuery(int32_t codec, int32_t direction, CodecInfo* info, CodecParamBlock* params, int16_t trace);
