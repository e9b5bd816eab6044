// Our G.729 Annex A speech codec kit: eight operations in a table, a frame-type
// function and a serial packer, with bcg729 doing the coding. Only the codec manager's
// G.729 driver uses it.
//
// A codec state lives in memory blocks that the caller allocates: NumAlloc says how many,
// MemAlloc how large, Create builds the state in them. Encode and Decode work on one
// 80-sample frame through a G729KitFrame, whose size GetInfo gives as the scratch size.
#pragma once

#include <cstdint>

enum G729KitDirection { G729_KIT_ENCODER = 0, G729_KIT_DECODER = 1 };

enum G729KitResult {
    G729_KIT_OK = 0,
    G729_KIT_ERR_ARGUMENT = -1,
    G729_KIT_ERR_MODE = -2,      // a mode the kit does not code
    G729_KIT_ERR_FRAME = -3,     // a frame type the decoder does not take
    G729_KIT_ERR_LIBRARY = -4,   // the coding library could not start a channel
    G729_KIT_ERR_REQUEST = -5,   // an unknown Control request
};

// Frame types by payload length (the Annex D, E and B lengths are recognised, not decoded).
enum G729KitFrameType {
    G729_FRAME_INVALID = -1,
    G729_FRAME_NONE = 0,    // nothing transmitted
    G729_FRAME_SID = 1,     // 2 bytes, comfort-noise description
    G729_FRAME_6K4 = 2,     // 8 bytes
    G729_FRAME_8K = 3,      // 10 bytes: the Annex A frame
    G729_FRAME_11K8 = 4,    // 15 bytes
};

// Reinit modes. Mode 0 (8 kbit/s, no voice-activity detection) is the encoder's default
// and the only one coded.
enum { G729_KIT_MODE_DEFAULT = 0, G729_KIT_MODE_11K8 = 3 };

// Control requests.
enum { G729_KIT_CTL_CLOSE = 1 };  // drop the coding channel before the blocks are freed

#define G729_KIT_FRAME_SAMPLES 80
#define G729_KIT_MAX_FRAME_BYTES 15
#define G729_KIT_MAX_BLOCKS 4
#define G729_KIT_SERIAL_SYNC 0x6B21

struct G729KitInfo {
    int32_t direction;
    int32_t samplesPerFrame;  // 80
    int32_t frameBytes;       // 10
    int32_t bitRate;          // 8000
    int32_t scratchBytes;     // size of a G729KitFrame
};

struct G729KitBlock {
    void* mem;
    int32_t size;
};

// One coded frame: the encoder's output and the decoder's input.
struct G729KitFrame {
    int32_t frameType;
    int32_t bits;
    uint8_t bytes[G729_KIT_MAX_FRAME_BYTES];
};

struct G729KitState;

struct G729KitOps {
    int32_t (*GetInfo)(int32_t direction, G729KitInfo* info);
    int32_t (*NumAlloc)(int32_t direction, int32_t* count);
    int32_t (*MemAlloc)(int32_t direction, G729KitBlock* blocks);  // fills each block's size
    int32_t (*Create)(int32_t direction, const G729KitBlock* blocks, G729KitState** state);
    int32_t (*Reinit)(int32_t mode, G729KitState* state);  // starts a fresh stream
    int32_t (*Control)(G729KitState* state, int32_t request, int32_t* value);
    int32_t (*Encode)(G729KitState* state, const int16_t* samples, G729KitFrame* out);
    int32_t (*Decode)(G729KitState* state, const G729KitFrame* in, int16_t* samples);
};

const G729KitOps* G729KitGetOps(void);

// The type of a received payload of this many bytes.
int32_t G729KitFrameType(int32_t payloadBytes);

// Serial form of a coded frame: the sync word, the number of bits, then one word per
// payload byte. Returns the words written, or -1 when they do not fit.
int32_t G729KitPackSerial(const G729KitFrame* frame, uint16_t* words, int32_t maxWords);

// The kit's allocator (zero-filled) and its release function.
void* G729KitAlloc(int32_t bytes);
void G729KitRelease(void* mem);
