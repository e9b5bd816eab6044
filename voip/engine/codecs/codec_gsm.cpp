// The "gsm 06.10" codec: one 160-sample frame into one 33-byte frame per call, over libgsm,
// with spandsp's loss concealment over the decoded audio.
#include <cstdint>
#include <cstdio>

#include <gsm.h>
#include "audio_codec.h"
#include "codec_memory.h"
#include "codec_plc.h"

namespace {

const uint32_t kFormatGsm = 2;  // IAX_FORMAT_GSM
const int32_t kFrameSamples = 160;
const int32_t kFrameBytes = 33;

// One per direction; only the decoder's concealment state is used.
struct GsmBlock {
    // Created by gsm_create; gsm_block_destroy must release it with gsm_destroy before the block
    // is freed.
    gsm state;
    plc_state_t plc;  // zero-filled counts as initialised
};

// Returns a complete block or null. The block must come from the zero-filling allocator, because
// plc_init is never called on its plc.
GsmBlock* gsm_block_create()
{
    GsmBlock* block = static_cast<GsmBlock*>(codec_mem_alloc(sizeof(GsmBlock)));
    if (!block)
        return nullptr;
    block->state = gsm_create();
    if (!block->state) {
        codec_mem_free(block);
        return nullptr;
    }
    return block;
}

void gsm_block_destroy(GsmBlock* block)
{
    if (!block)
        return;
    gsm_destroy(block->state);
    codec_mem_free(block);
}

int gsm_codec_encode(AudioCodec* codec, int32_t* samplesLeft, const int16_t* samples, int32_t* bytesRoom,
                     uint8_t* out)
{
    if (!samplesLeft || !bytesRoom)
        return -1;
    // One call codes one frame whatever is offered: 320 samples with room for 66 bytes leave 160
    // samples and 33 bytes, and the caller calls again for the rest.
    if (*samplesLeft < kFrameSamples || *bytesRoom < kFrameBytes) {
        fprintf(stderr, "codec_gsm: encode inlen = %d outlen= %d\n", (int)*samplesLeft, (int)*bytesRoom);
        return -1;
    }
    if (!samples || !out)
        return -1;
    GsmBlock* block = static_cast<GsmBlock*>(codec->encoderState);
    // The cast is there because libgsm declares its input pointer without const.
    gsm_encode(block->state, const_cast<gsm_signal*>(samples), out);
    *samplesLeft -= kFrameSamples;
    *bytesRoom -= kFrameBytes;
    return 0;
}

int gsm_codec_decode(AudioCodec* codec, int32_t* bytesLeft, const uint8_t* payload, int32_t* samplesRoom,
                     int16_t* out)
{
    if (!bytesLeft || !samplesRoom || *bytesLeft < 0)
        return -1;
    GsmBlock* block = static_cast<GsmBlock*>(codec->decoderState);
    // An empty payload asks for concealment of a lost frame. Up to 160 samples are made from
    // earlier audio, so a room of 100 yields 100 samples, and no room yields none but still
    // returns 0.
    if (*bytesLeft == 0) {
        int32_t n = *samplesRoom < kFrameSamples ? *samplesRoom : kFrameSamples;
        if (n > 0 && out) {
            codec_plc_fillin(&block->plc, out, n);
            *samplesRoom -= n;
        }
        return 0;
    }
    if (*bytesLeft < kFrameBytes || *samplesRoom < kFrameSamples) {
        fprintf(stderr, "codec_gsm: inlen = %d outlen= %d\n", (int)*bytesLeft, (int)*samplesRoom);
        return -1;
    }
    if (!payload || !out)
        return -1;
    if (gsm_decode(block->state, const_cast<gsm_byte*>(payload), out) != 0) {
        fprintf(stderr, "codec_gsm: gsm_decode returned error\n");
        return -1;
    }
    // Records good audio as the history that codec_plc_fillin extends. It must see the samples
    // before the caller does, since after a loss it blends the start of the frame with the
    // concealed audio in place.
    plc_rx(&block->plc, out, kFrameSamples);
    *bytesLeft -= kFrameBytes;
    *samplesRoom -= kFrameSamples;
    return 0;
}

void gsm_codec_destroy(AudioCodec* codec)
{
    if (!codec)
        return;
    // Either block may be null when gsm_codec_create's counterpart fails halfway; both go before
    // the codec that holds their pointers.
    gsm_block_destroy(static_cast<GsmBlock*>(codec->encoderState));
    gsm_block_destroy(static_cast<GsmBlock*>(codec->decoderState));
    codec_mem_free(codec);
}

}  // namespace

AudioCodec* codec_gsm_create(void)
{
    AudioCodec* codec = static_cast<AudioCodec*>(codec_mem_alloc(sizeof(AudioCodec)));
    if (!codec)
        return nullptr;
    snprintf(codec->name, sizeof codec->name, "%s", "gsm 06.10");
    codec->format = kFormatGsm;
    codec->minimumFrame = kFrameSamples;
    codec->encode = gsm_codec_encode;
    codec->decode = gsm_codec_decode;
    codec->destroy = gsm_codec_destroy;
    codec->encoderState = gsm_block_create();
    codec->decoderState = gsm_block_create();
    // One test covers both blocks, because the destroy function accepts a codec with either one
    // absent.
    if (!codec->encoderState || !codec->decoderState) {
        gsm_codec_destroy(codec);
        return nullptr;
    }
    return codec;
}
