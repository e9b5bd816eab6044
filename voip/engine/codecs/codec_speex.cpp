// The "speex" codec: narrowband speex, any number of 160-sample frames per payload,
// with the library's own loss concealment.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <speex/speex.h>

#include "audio_codec.h"
#include "codec_memory.h"

namespace {

// The format value stored in the codec's format field by codec_speex_create.
const uint32_t kFormatSpeex = 512;  // IAX_FORMAT_SPEEX
const int32_t kFrameSamples = 160;
const int kTerminatorCode = 15;
const int kModeBits = 5;  // wideband flag + 4-bit mode

// One direction's library state with its bit buffer. The encoder and the decoder each have their
// own; codec_speex_create sets both members up and speex_block_destroy takes them down.
struct SpeexBlock {
    void* state;
    SpeexBits bits;
};

// Packs every whole frame into one bit stream and writes it out once at the end. Both counts are
// updated in place: with 400 samples, two frames are coded and *samplesLeft ends at 80, which the
// caller must offer again. *bytesRoom falls by the bytes written.
int speex_codec_encode(AudioCodec* codec, int32_t* samplesLeft, const int16_t* samples, int32_t* bytesRoom,
                       uint8_t* out)
{
    // Null samples are accepted while less than a frame is waiting, and null out while there is no
    // room.
    if (!samplesLeft || !bytesRoom || (*samplesLeft >= kFrameSamples && !samples) || (*bytesRoom > 0 && !out))
        return -1;
    SpeexBlock* enc = static_cast<SpeexBlock*>(codec->encoderState);
    // Reset once per payload, not per frame, because each encode call appends its bits to those
    // already there.
    speex_bits_reset(&enc->bits);
    while (*samplesLeft >= kFrameSamples) {
        speex_encode_int(enc->state, const_cast<spx_int16_t*>(samples), &enc->bits);
        samples += kFrameSamples;
        *samplesLeft -= kFrameSamples;
    }
    // Binary 01111: a clear wideband flag, then mode 15, which a speex decoder takes as the end of
    // the stream.
    speex_bits_pack(&enc->bits, kTerminatorCode, kModeBits);
    if (*bytesRoom > 0)
        *bytesRoom -= speex_bits_write(&enc->bits, reinterpret_cast<char*>(out), *bytesRoom);
    return 0;
}

// An empty payload asks for concealment of a lost frame. Any other is taken as used up at once:
// *bytesLeft becomes 0 whatever is decoded, while *samplesRoom falls by 160 for each frame
// produced.
int speex_codec_decode(AudioCodec* codec, int32_t* bytesLeft, const uint8_t* payload, int32_t* samplesRoom,
                       int16_t* out)
{
    if (!bytesLeft || !samplesRoom || *bytesLeft < 0 || (*bytesLeft > 0 && !payload) ||
        (*samplesRoom > 0 && !out))
        return -1;
    SpeexBlock* dec = static_cast<SpeexBlock*>(codec->decoderState);

    if (*bytesLeft == 0) {
        // The library always conceals a whole frame; hand out what fits.
        int16_t frame[kFrameSamples];
        // A null bit buffer tells speex that the frame was lost, so it extrapolates from the
        // decoder state, which moves on by a frame even if fewer samples are handed out.
        speex_decode_int(dec->state, nullptr, frame);
        int32_t n = *samplesRoom < kFrameSamples ? *samplesRoom : kFrameSamples;
        // Skips the copy for zero or negative room. With room for 100 samples, 100 are copied and
        // the room drops to 0.
        if (n > 0) {
            memcpy(out, frame, n * sizeof(int16_t));
            *samplesRoom -= n;
        }
        return 0;
    }

    speex_bits_read_from(&dec->bits, reinterpret_cast<const char*>(payload), *bytesLeft);
    *bytesLeft = 0;
    // Taken before any frame is read, so that available minus the bits remaining later gives the
    // bits consumed since the start of the payload.
    int available = speex_bits_remaining(&dec->bits);
    // A negative count means the library ran past the end of the payload: stop there.
    while (speex_bits_remaining(&dec->bits) > 0 && *samplesRoom >= kFrameSamples) {
        int result = speex_decode_int(dec->state, &dec->bits, out);
        if (result == 0) {
            *samplesRoom -= kFrameSamples;
            out += kFrameSamples;
        } else if (result == -1) {
            // An end-of-frame code: go on at the next byte boundary, within the payload only.
            int remaining = speex_bits_remaining(&dec->bits);
            // Fewer than five bits cannot hold another mode code, so what is left is padding.
            if (remaining < kModeBits)
                break;
            int consumed = available - remaining;
            // Terminated streams are padded to whole bytes, so another one can follow in the same
            // payload. With 480 bits available and 255 remaining, 225 are consumed; 225 % 8 is 1,
            // so 7 bits are skipped and decoding resumes at bit 232, the start of byte 29.
            if (consumed % 8 != 0) {
                int skip = 8 - consumed % 8;
                if (skip > remaining)
                    break;
                speex_bits_advance(&dec->bits, skip);
            }
        } else {
            fprintf(stderr, "decode_int returned non-zero => %d\n", result);
            // Frames decoded before the error stay in out and stay counted, and the call still
            // returns 0.
            break;
        }
    }
    return 0;
}

// Accepts a null block and one whose state was never made, so a half-built codec can go through
// it. The state's own destroy function is passed in because speex has different ones for encoders
// and decoders.
void speex_block_destroy(SpeexBlock* block, void (*destroyState)(void*))
{
    if (!block)
        return;
    speex_bits_destroy(&block->bits);
    if (block->state)
        destroyState(block->state);
    codec_mem_free(block);
}

void speex_codec_destroy(AudioCodec* codec)
{
    if (!codec)
        return;
    speex_block_destroy(static_cast<SpeexBlock*>(codec->encoderState), speex_encoder_destroy);
    speex_block_destroy(static_cast<SpeexBlock*>(codec->decoderState), speex_decoder_destroy);
    codec_mem_free(codec);
}

// Negative quality or bitrate, and zero vbr or abr, leave the library's setting alone. The order
// matters: quality and bitrate both select the coding mode, so a bitrate given as well has the
// last word.
void speex_apply_settings(SpeexBlock* enc, SpeexBlock* dec, const SpeexSettings* settings)
{
    int enhancement = settings->enhancement;
    speex_decoder_ctl(dec->state, SPEEX_SET_ENH, &enhancement);
    int complexity = settings->complexity;
    speex_encoder_ctl(enc->state, SPEEX_SET_COMPLEXITY, &complexity);
    if (settings->quality >= 0) {
        if (settings->vbr) {
            // The ctl call takes an untyped pointer, so the variable must have the type the
            // request expects: float for VBR quality, int for plain quality.
            float quality = settings->quality;
            speex_encoder_ctl(enc->state, SPEEX_SET_VBR_QUALITY, &quality);
        } else {
            int quality = static_cast<int>(settings->quality);
            speex_encoder_ctl(enc->state, SPEEX_SET_QUALITY, &quality);
        }
    }
    if (settings->bitrate >= 0) {
        spx_int32_t bitrate = settings->bitrate;
        speex_encoder_ctl(enc->state, SPEEX_SET_BITRATE, &bitrate);
    }
    if (settings->vbr) {
        int vbr = settings->vbr;
        speex_encoder_ctl(enc->state, SPEEX_SET_VBR, &vbr);
    }
    if (settings->abr) {
        spx_int32_t abr = settings->abr;
        speex_encoder_ctl(enc->state, SPEEX_SET_ABR, &abr);
    }
}

}  // namespace

// Returns a codec that the caller releases through its destroy pointer, or null with everything
// already released. Null settings keep the library's defaults.
AudioCodec* codec_speex_create(const SpeexSettings* settings)
{
    AudioCodec* codec = static_cast<AudioCodec*>(codec_mem_alloc(sizeof(AudioCodec)));
    if (!codec)
        return nullptr;
    snprintf(codec->name, sizeof codec->name, "%s", "speex");
    codec->format = kFormatSpeex;
    codec->minimumFrame = kFrameSamples;
    codec->encode = speex_codec_encode;
    codec->decode = speex_codec_decode;
    codec->destroy = speex_codec_destroy;

    SpeexBlock* enc = static_cast<SpeexBlock*>(codec_mem_alloc(sizeof(SpeexBlock)));
    SpeexBlock* dec = static_cast<SpeexBlock*>(codec_mem_alloc(sizeof(SpeexBlock)));
    // The blocks are not yet attached to the codec and hold no library state, so they are freed
    // directly, not through speex_codec_destroy.
    if (!enc || !dec) {
        codec_mem_free(enc);
        codec_mem_free(dec);
        codec_mem_free(codec);
        return nullptr;
    }
    enc->state = speex_encoder_init(&speex_nb_mode);
    dec->state = speex_decoder_init(&speex_nb_mode);
    speex_bits_init(&enc->bits);
    speex_bits_init(&dec->bits);
    // Attached before the check below, because speex_codec_destroy finds the blocks through the
    // codec.
    codec->encoderState = enc;
    codec->decoderState = dec;
    // The bit buffers' own allocation failing leaves them without storage.
    if (!enc->state || !dec->state || !enc->bits.chars || !dec->bits.chars) {
        speex_codec_destroy(codec);
        return nullptr;
    }
    speex_bits_reset(&enc->bits);
    speex_bits_reset(&dec->bits);
    if (settings)
        speex_apply_settings(enc, dec, settings);
    return codec;
}
