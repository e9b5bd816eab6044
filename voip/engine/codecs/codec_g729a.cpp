// The "g729a" codec over codecLib's G.729 driver. Every g729a codec of the process shares
// one encoder and one decoder handle; they are opened by the first codec created while
// they are closed, and closed with the last codec destroyed, so each new call starts
// fresh streams.
#include <cstdint>
#include <cstdio>

#include "audio_codec.h"
#include "codec_lib.h"
#include "codec_memory.h"

namespace {

const uint32_t kFormatG729a = 256;  // IAX_FORMAT_G729A
const int32_t kMinimumFrame = 160;
const int32_t kFrameSamples = 80;
const int32_t kFrameBytes = 10;
const int16_t kTrace = 0;

CodecHandle* g_encoder = nullptr;
CodecHandle* g_decoder = nullptr;
int g_opened = 0;
CodecParamBlock g_params;
int32_t g_liveCodecs = 0;

void close_shared()
{
    codecLibClose(g_encoder, kTrace);
    codecLibClose(g_decoder, kTrace);
    g_encoder = nullptr;
    g_decoder = nullptr;
    g_opened = 0;
}

void open_shared()
{
    if (codecLibQuery(CODECLIB_G729, CODEC_ENCODE, nullptr, &g_params, kTrace) != 0)
        return;
    int32_t decoderResult = codecLibOpen(&g_decoder, CODECLIB_G729, CODEC_DECODE, kTrace);
    int32_t encoderResult = codecLibOpen(&g_encoder, CODECLIB_G729, CODEC_ENCODE, kTrace);
    if (decoderResult == 0 && encoderResult == 0 && g_decoder && g_encoder)
        g_opened = 1;
    else
        close_shared();  // a failed open may still have left a handle behind
}

int g729a_encode(AudioCodec*, int32_t* samplesLeft, const int16_t* samples, int32_t* bytesRoom, uint8_t* out)
{
    if (!samplesLeft || !bytesRoom)
        return -1;
    if (*samplesLeft < kFrameSamples || *bytesRoom < kFrameBytes) {
        fprintf(stderr, "codec_g729a: encode inlen = %d outlen= %d\n", (int)*samplesLeft, (int)*bytesRoom);
        return -1;
    }
    if (!g_opened)
        return -1;
    int32_t offered = *samplesLeft;
    int32_t room = *bytesRoom;
    if (codecLibEncode(g_encoder, samples, &offered, out, &room, &g_params, kTrace) != 0)
        return -1;
    // A remainder of less than one frame is kept inside the handle for the next call.
    *samplesLeft = 0;
    *bytesRoom -= room;
    return 0;
}

int g729a_decode(AudioCodec*, int32_t* bytesLeft, const uint8_t* payload, int32_t* samplesRoom, int16_t* out)
{
    if (!bytesLeft || !samplesRoom)
        return -1;
    if (*bytesLeft < kFrameBytes || *samplesRoom < kFrameSamples) {
        fprintf(stderr, "codec_g729a: inlen = %d outlen= %d\n", (int)*bytesLeft, (int)*samplesRoom);
        return -1;
    }
    if (!g_opened)
        return -1;
    // Each payload is decoded on its own: only whole frames that fit are offered, so nothing
    // is carried into the next packet, and a trailing part-frame is dropped.
    int32_t frames = *bytesLeft / kFrameBytes;
    int32_t fit = *samplesRoom / kFrameSamples;
    if (frames > fit)
        frames = fit;
    int32_t offered = frames * kFrameBytes;
    int32_t room = *samplesRoom;
    if (codecLibDecode(g_decoder, payload, &offered, out, &room, &g_params, kTrace) != 0)
        return -1;
    int32_t rest = *bytesLeft - frames * kFrameBytes;
    if (rest >= kFrameBytes) {
        *bytesLeft = rest;  // whole frames that did not fit: the caller offers them again
    } else {
        if (rest > 0)
            fprintf(stderr, "codec_g729a: dropping %d bytes of a partial frame\n", (int)rest);
        *bytesLeft = 0;
    }
    *samplesRoom -= room;
    return 0;
}

void g729a_destroy(AudioCodec* codec)
{
    if (!codec)
        return;
    codec_mem_free(codec);
    if (--g_liveCodecs == 0 && g_opened)
        close_shared();
}

}  // namespace

AudioCodec* codec_g729a_create(void)
{
    AudioCodec* codec = static_cast<AudioCodec*>(codec_mem_alloc(sizeof(AudioCodec)));
    if (!codec)
        return nullptr;
    g_liveCodecs++;
    if (!g_opened)
        open_shared();
    snprintf(codec->name, sizeof codec->name, "%s", "g729a");
    codec->format = kFormatG729a;
    codec->minimumFrame = kMinimumFrame;
    codec->encode = g729a_encode;
    codec->decode = g729a_decode;
    codec->destroy = g729a_destroy;
    return codec;
}
