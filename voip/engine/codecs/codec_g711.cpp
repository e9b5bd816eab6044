// The "alaw" and "ulaw" codecs: G.711 one byte per sample, with spandsp's loss concealment
// over the audio they decoded.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "audio_codec.h"
#include "codec_memory.h"
#include "codec_plc.h"
#include "g711.h"

namespace {

const uint32_t kFormatUlaw = 4;  // IAX_FORMAT_ULAW
const uint32_t kFormatAlaw = 8;  // IAX_FORMAT_ALAW
const int32_t kMinimumFrame = 160;
const int32_t kConcealFrame = 160;

// mu-law magnitude of exponent e at mantissa 0, in 16-bit scale.
const int32_t kUlawBase[8] = {0, 132, 396, 924, 1980, 4092, 8316, 16764};

bool g_ulawBuilt = false;

}  // namespace

int16_t g_ulawExpand[256];
uint8_t g_ulawCompress[16384];

static uint8_t ulaw_code_of(int16_t sample)
{
    int32_t sign = 0;
    int32_t magnitude = sample;
    if (sample < 0) {
        sign = 0x80;
        magnitude = -magnitude;
    }
    if (magnitude > 32635)
        magnitude = 32635;
    magnitude += 132;
    int32_t exponent = 0;
    for (int32_t top = magnitude >> 7; top > 1; top >>= 1)
        exponent++;
    int32_t mantissa = (magnitude >> (exponent + 3)) & 15;
    uint8_t code = static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
    // An all-zero code is never produced (zero-code suppression on digital trunks).
    return code == 0 ? 2 : code;
}

void g711_ulaw_build_tables(void)
{
    if (g_ulawBuilt)
        return;
    for (int32_t b = 0; b < 256; b++) {
        int32_t u = ~b & 0xFF;
        int32_t exponent = (u >> 4) & 7;
        int32_t magnitude = kUlawBase[exponent] + ((u & 15) << (exponent + 3));
        g_ulawExpand[b] = static_cast<int16_t>((u & 0x80) ? -magnitude : magnitude);
    }
    // Each entry stands for four samples; the one computed is 4k + 1 read as signed.
    for (int32_t k = 0; k < 16384; k++)
        g_ulawCompress[k] = ulaw_code_of(static_cast<int16_t>(static_cast<uint16_t>(4 * k + 1)));
    g_ulawBuilt = true;
}

static int g711_conceal(plc_state_t* plc, int32_t* samplesRoom, int16_t* out)
{
    int32_t n = *samplesRoom < kConcealFrame ? *samplesRoom : kConcealFrame;
    if (n > 0) {
        codec_plc_fillin(plc, out, n);
        *samplesRoom -= n;
    }
    return 0;
}

// One byte per sample: as many as both sides allow.
static int32_t g711_count(int32_t in, int32_t room)
{
    int32_t n = in < room ? in : room;
    return n > 0 ? n : 0;
}

static bool g711_args_ok(const int32_t* count, const void* in, const int32_t* room, const void* out)
{
    return count && room && *count >= 0 && (*count == 0 || in) && (*room <= 0 || out);
}

// One loop per direction; the law's byte conversion is a template argument so that it stays
// inlined in the per-sample loop.
template <uint8_t (*Compress)(int16_t)>
static int g711_encode(AudioCodec*, int32_t* samplesLeft, const int16_t* samples, int32_t* bytesRoom,
                       uint8_t* out)
{
    if (!g711_args_ok(samplesLeft, samples, bytesRoom, out))
        return -1;
    const int32_t n = g711_count(*samplesLeft, *bytesRoom);
    for (int32_t i = 0; i < n; i++)
        out[i] = Compress(samples[i]);
    *samplesLeft -= n;
    *bytesRoom -= n;
    return 0;
}

template <int16_t (*Expand)(uint8_t)>
static int g711_decode(AudioCodec* codec, int32_t* bytesLeft, const uint8_t* payload, int32_t* samplesRoom,
                       int16_t* out)
{
    if (!g711_args_ok(bytesLeft, payload, samplesRoom, out))
        return -1;
    plc_state_t* plc = static_cast<plc_state_t*>(codec->decoderState);
    if (*bytesLeft == 0)
        return g711_conceal(plc, samplesRoom, out);
    const int32_t n = g711_count(*bytesLeft, *samplesRoom);
    for (int32_t i = 0; i < n; i++)
        out[i] = Expand(payload[i]);
    *bytesLeft -= n;
    *samplesRoom -= n;
    plc_rx(plc, out, n);
    return 0;
}

static void g711_destroy(AudioCodec* codec)
{
    if (!codec)
        return;
    codec_mem_free(codec->decoderState);
    codec_mem_free(codec);
}

static AudioCodec* g711_create(const char* name, uint32_t format, AudioCodecEncodeFn encode,
                               AudioCodecDecodeFn decode)
{
    AudioCodec* codec = static_cast<AudioCodec*>(codec_mem_alloc(sizeof(AudioCodec)));
    if (!codec)
        return nullptr;
    plc_state_t* plc = static_cast<plc_state_t*>(codec_mem_alloc(sizeof(plc_state_t)));
    if (!plc) {
        codec_mem_free(codec);
        return nullptr;
    }
    plc_init(plc);
    snprintf(codec->name, sizeof codec->name, "%s", name);
    codec->format = format;
    codec->minimumFrame = kMinimumFrame;
    codec->decoderState = plc;
    codec->encode = encode;
    codec->decode = decode;
    codec->destroy = g711_destroy;
    return codec;
}

AudioCodec* codec_alaw_create(void)
{
    return g711_create("alaw", kFormatAlaw, g711_encode<g711_alaw_encode>, g711_decode<g711_alaw_decode>);
}

AudioCodec* codec_ulaw_create(void)
{
    g711_ulaw_build_tables();
    return g711_create("ulaw", kFormatUlaw, g711_encode<g711_ulaw_encode>, g711_decode<g711_ulaw_decode>);
}
