// codecLib: a small codec manager. A table of up to 30 drivers addressed by number, one
// handle per stream and direction, and frame assembly: whatever amount of audio or payload
// a caller offers becomes whole codec frames, and a remainder of less than one frame is
// carried inside the handle to the next call. Driver 16 is G.729 Annex A.
//
// Results are 0 for success or one of the codes below (or a driver's own error). Trace
// lines go to stdout only when the trace level is above 3. No lock: a handle is used by
// one thread at a time, and the table is built once, at the first Open or Query.
#pragma once

#include <cstdint>

#define CODECLIB_TABLE_SIZE 30
#define CODECLIB_G729 16
#define CODECLIB_INITIALISED 0xDEF100u
#define CODECLIB_CARRY_BYTES 16384

enum CodecLibResult {
    CODECLIB_OK = 0,
    CODECLIB_ERR_NO_MEMORY = -1,      // an allocation of the manager failed
    CODECLIB_ERR_OUTPUT_FULL = -10,   // output filled while payload remained; the rest is carried
    CODECLIB_ERR_NO_CODEC = -100,     // the codec number has no Open operation
    CODECLIB_ERR_NO_QUERY = -104,     // the codec number has no Query operation
    CODECLIB_ERR_ARGUMENT = -105,     // a missing count or buffer, or no such operation
    CODECLIB_ERR_ENCODE_ROOM = -110,  // the output cannot hold one encoded frame
    CODECLIB_ERR_DECODE_ROOM = -210,  // the output cannot hold one decoded frame
    CODECLIB_ERR_CARRY_FULL = -211,   // more than 16384 bytes would be carried
};

enum CodecDirection { CODEC_ENCODE = 0, CODEC_DECODE = 1 };

// A codec's description, filled by its driver's Query; the manager reads inFrameBytes and
// outFrameBytes.
struct CodecInfo {
    const char* name;
    int32_t bitRateCount;
    const char* const* bitRateNames;
    int32_t transportCount;
    const char* const* transportNames;
    const char* mediaType;
    int32_t reserved6;
    const int32_t* reserved7;
    int32_t reserved8;
    int32_t reserved9;
    int32_t inChannels;
    int32_t inBytesPerSecond;
    int32_t inBytesPerFrame;
    int32_t inSampleRate;
    int32_t inBitsPerSample;
    int32_t inUnitsPerFrame;
    int32_t frameMs;
    int32_t inFrameBytes;
    int32_t inMaxFrameBytes;
    int32_t outChannels;
    int32_t outBytesPerSecond;
    int32_t outBytesPerFrame;
    int32_t outSampleRate;
    int32_t outBitsPerSample;
    int32_t outSamplesPerFrame;
    int32_t outFrameMs;
    int32_t outFrameBytes;
    int32_t outMaxFrameBytes;
};

// 48 bytes owned by the caller and passed through to the driver.
struct CodecParamBlock {
    uint16_t words[24];
};

struct CodecHandle {
    void* codecObject;  // the driver's encoder or decoder
    int32_t codec;
    int32_t direction;
    uint8_t* carry;        // CODECLIB_CARRY_BYTES, zero-filled at open
    int32_t carriedBytes;  // samples x 2 for an encoder, payload bytes for a decoder
};

typedef int32_t (*CodecOpenFn)(CodecHandle* handle, int16_t trace);
typedef int32_t (*CodecCloseFn)(CodecHandle* handle, int16_t trace);
typedef int32_t (*CodecResetFn)(CodecHandle* handle, int16_t trace);
// One frame of samples into out; *produced = bytes written.
typedef int32_t (*CodecEncodeFn)(CodecHandle* handle, const int16_t* frame, uint8_t* out, int32_t* produced,
                                 CodecParamBlock* params, int16_t trace);
// From payload (remaining bytes) into out; *used = bytes taken, *produced = samples written.
typedef int32_t (*CodecDecodeFn)(CodecHandle* handle, const uint8_t* payload, int32_t remaining, int32_t* used,
                                 int16_t* out, int32_t* produced, CodecParamBlock* params, int16_t trace);
typedef int32_t (*CodecControlFn)(CodecHandle* handle, int32_t a, int32_t b);
typedef int32_t (*CodecQueryFn)(int32_t codec, int32_t direction, CodecInfo* info, CodecParamBlock* params,
                                int16_t trace);

struct CodecTableEntry {
    CodecOpenFn Open;
    CodecCloseFn Close;
    CodecResetFn Reset;
    CodecEncodeFn Encode;
    CodecDecodeFn Decode;
    CodecControlFn Control;
    CodecQueryFn Query;
};

struct CodecTable {
    CodecTableEntry entries[CODECLIB_TABLE_SIZE];
};

int32_t CodecMngInit(int16_t trace);
int32_t codecLibOpen(CodecHandle** handle, int32_t codec, int32_t direction, int16_t trace);
int32_t codecLibClose(CodecHandle* handle, int16_t trace);
int32_t codecLibReset(CodecHandle* handle, int16_t trace);
int32_t codecLibControl(CodecHandle* handle, int32_t a, int32_t b);
// *outBytes: room on entry, bytes written on return. *sampleCount is not changed on success.
int32_t codecLibEncode(CodecHandle* handle, const int16_t* samples, int32_t* sampleCount, uint8_t* out,
                       int32_t* outBytes, CodecParamBlock* params, int16_t trace);
// *outSamples: room on entry, samples written on return. *byteCount is not changed.
int32_t codecLibDecode(CodecHandle* handle, const uint8_t* payload, int32_t* byteCount, int16_t* out,
                       int32_t* outSamples, CodecParamBlock* params, int16_t trace);
int32_t codecLibQuery(int32_t codec, int32_t direction, CodecInfo* info, CodecParamBlock* params, int16_t trace);
void codecLib_printf(const char* format, ...);
