// The engine's codec record and the five codecs it can make.
//
// One AudioCodec serves one direction of one call. The engine's factory makes it from
// the call's media format bit and calls encode or decode with counts it owns:
//   encode(codec, &samplesLeft, samples, &bytesRoom, out)
//   decode(codec, &bytesLeft, payload, &samplesRoom, out)
// On entry the counts say what is offered and how much the output can take; on return
// they hold what is left, so produced = room before - room after and
// consumed = count before - count after. Both return 0 on success, -1 on failure, and
// write details on stderr. Decoding an empty payload (byte count 0) asks for a
// loss-concealment frame.
//
// Codecs are used only on the engine's processing thread under the engine lock: the
// process-wide state below (shared G.729A handles, mu-law tables) has no lock of its own.
#pragma once

#include <cstdint>

#define AUDIO_CODEC_NAME_LEN 256

struct AudioCodec;

typedef int (*AudioCodecEncodeFn)(AudioCodec* codec, int32_t* samplesLeft, const int16_t* samples,
                                  int32_t* bytesRoom, uint8_t* out);
typedef int (*AudioCodecDecodeFn)(AudioCodec* codec, int32_t* bytesLeft, const uint8_t* payload,
                                  int32_t* samplesRoom, int16_t* out);
typedef void (*AudioCodecDestroyFn)(AudioCodec* codec);

struct AudioCodec {
    char name[AUDIO_CODEC_NAME_LEN];  // for information only; nothing selects by it
    uint32_t format;                  // the IAX2 media format bit (IAX_FORMAT_*)
    int32_t minimumFrame;             // samples the engine hands the encoder at a time (160)
    void* encoderState;
    void* decoderState;
    AudioCodecEncodeFn encode;
    AudioCodecDecodeFn decode;
    AudioCodecDestroyFn destroy;  // releases the record and every state it owns
};

// Speex settings the engine hands every new speex codec.
struct SpeexSettings {
    int enhancement;  // decoder perceptual enhancement on/off
    float quality;    // below 0: not set
    int bitrate;      // below 0: not set
    int vbr;          // variable bit rate on/off
    int abr;          // average bit rate; 0: not set
    int complexity;
};

// Each returns a new codec, or none when it cannot be made.
AudioCodec* codec_g729a_create(void);                            // format 256
AudioCodec* codec_speex_create(const SpeexSettings* settings);   // format 512
AudioCodec* codec_alaw_create(void);                             // format 8
AudioCodec* codec_ulaw_create(void);                             // format 4
AudioCodec* codec_gsm_create(void);                              // format 2
