/*
 * Codes and decodes G.729 frames with bcg729 behind a table of functions. The caller asks for the
 * block count and size, allocates, and creates a state, which opens one library channel for its
 * direction. Encode and decode use that channel, and reinit replaces it. The channel is the
 * library's own memory, outside the caller's blocks, so the close request must come before the
 * blocks are freed.
 */
#include "g729_kit.h"

#include <cstring>

#include "bcg729_api.h"
#include "codec_memory.h"

// Built in the caller's first block. Only the channel matching direction is ever open; the other
// pointer stays null.
struct G729KitState {
    int32_t direction;
    int32_t mode;
    bcg729EncoderChannelContextStruct* encoder;
    bcg729DecoderChannelContextStruct* decoder;
};

namespace {

const int32_t kFrameBytes = 10;
const int32_t kBitRate = 8000;

bool valid_direction(int32_t direction)
{
    return direction == G729_KIT_ENCODER || direction == G729_KIT_DECODER;
}

// Clears the pointers after closing, so a second close does nothing and a later encode or decode
// is refused.
void close_channel(G729KitState* state)
{
    if (state->encoder)
        closeBcg729EncoderChannel(state->encoder);
    if (state->decoder)
        closeBcg729DecoderChannel(state->decoder);
    state->encoder = nullptr;
    state->decoder = nullptr;
}

// Needs both pointers null on entry, or the old channel would leak and could hide a failed open
// from the test below. kit_create zeroes the state and kit_reinit closes it first.
int32_t open_channel(G729KitState* state)
{
    if (state->direction == G729_KIT_ENCODER)
        state->encoder = initBcg729EncoderChannel(0);  // no voice-activity detection
    else
        state->decoder = initBcg729DecoderChannel();
    return (state->encoder || state->decoder) ? G729_KIT_OK : G729_KIT_ERR_LIBRARY;
}

int32_t kit_get_info(int32_t direction, G729KitInfo* info)
{
    if (!info || !valid_direction(direction))
        return G729_KIT_ERR_ARGUMENT;
    info->direction = direction;
    info->samplesPerFrame = G729_KIT_FRAME_SAMPLES;
    info->frameBytes = kFrameBytes;
    info->bitRate = kBitRate;
    info->scratchBytes = static_cast<int32_t>(sizeof(G729KitFrame));
    return G729_KIT_OK;
}

int32_t kit_num_alloc(int32_t direction, int32_t* count)
{
    if (!count || !valid_direction(direction))
        return G729_KIT_ERR_ARGUMENT;
    *count = 1;
    return G729_KIT_OK;
}

int32_t kit_mem_alloc(int32_t direction, G729KitBlock* blocks)
{
    if (!blocks || !valid_direction(direction))
        return G729_KIT_ERR_ARGUMENT;
    // Only the size is filled in; the caller puts the memory in mem before kit_create.
    blocks[0].size = static_cast<int32_t>(sizeof(G729KitState));
    return G729_KIT_OK;
}

// *out is set only on success. After a failure the block still belongs to the caller, and no
// channel is open in it.
int32_t kit_create(int32_t direction, const G729KitBlock* blocks, G729KitState** out)
{
    if (!out)
        return G729_KIT_ERR_ARGUMENT;
    *out = nullptr;
    if (!blocks || !valid_direction(direction) || !blocks[0].mem ||
        blocks[0].size < static_cast<int32_t>(sizeof(G729KitState)))
        return G729_KIT_ERR_ARGUMENT;
    G729KitState* state = static_cast<G729KitState*>(blocks[0].mem);
    memset(state, 0, sizeof *state);
    state->direction = direction;
    state->mode = G729_KIT_MODE_DEFAULT;
    int32_t result = open_channel(state);
    if (result == G729_KIT_OK)
        *out = state;
    return result;
}

// The mode is checked before anything is closed, so a refused mode leaves the current stream
// running. If the new channel cannot open, the state has none and coding calls return an argument
// error.
int32_t kit_reinit(int32_t mode, G729KitState* state)
{
    if (!state)
        return G729_KIT_ERR_ARGUMENT;
    if (mode != G729_KIT_MODE_DEFAULT)
        return G729_KIT_ERR_MODE;
    // The library has no reset: a fresh channel is a fresh stream.
    close_channel(state);
    state->mode = mode;
    return open_channel(state);
}

int32_t kit_control(G729KitState* state, int32_t request, int32_t*)
{
    if (!state)
        return G729_KIT_ERR_ARGUMENT;
    if (request == G729_KIT_CTL_CLOSE) {
        close_channel(state);
        return G729_KIT_OK;
    }
    return G729_KIT_ERR_REQUEST;
}

int32_t kit_encode(G729KitState* state, const int16_t* samples, G729KitFrame* out)
{
    if (!state || !samples || !out || !state->encoder)
        return G729_KIT_ERR_ARGUMENT;
    // bcg729 reports the length in bytes. A 10-byte frame becomes type G729_FRAME_8K with 80 bits.
    uint8_t length = 0;
    bcg729Encoder(state->encoder, samples, out->bytes, &length);
    out->frameType = G729KitFrameType(length);
    out->bits = length * 8;
    return G729_KIT_OK;
}

int32_t kit_decode(G729KitState* state, const G729KitFrame* in, int16_t* samples)
{
    if (!state || !in || !samples || !state->decoder)
        return G729_KIT_ERR_ARGUMENT;
    // Only 10-byte frames pass, which is why the call below can give a fixed length.
    if (in->frameType != G729_FRAME_8K)
        return G729_KIT_ERR_FRAME;
    // The three zeros say that the frame is not lost, not a comfort-noise frame and not an RFC
    // 3389 payload.
    bcg729Decoder(state->decoder, in->bytes, static_cast<uint8_t>(kFrameBytes), 0, 0, 0, samples);
    return G729_KIT_OK;
}

// Filled by position, so the order must match the fields of G729KitOps.
const G729KitOps kOps = {
    kit_get_info, kit_num_alloc, kit_mem_alloc, kit_create,
    kit_reinit,   kit_control,   kit_encode,    kit_decode,
};

}  // namespace

const G729KitOps* G729KitGetOps(void)
{
    return &kOps;
}

int32_t G729KitFrameType(int32_t payloadBytes)
{
    switch (payloadBytes) {
    case 0: return G729_FRAME_NONE;
    case 2: return G729_FRAME_SID;
    case 8: return G729_FRAME_6K4;
    case 10: return G729_FRAME_8K;
    case 15: return G729_FRAME_11K8;
    default: return G729_FRAME_INVALID;
    }
}

int32_t G729KitPackSerial(const G729KitFrame* frame, uint16_t* words, int32_t maxWords)
{
    if (!frame || !words || frame->bits < 0 || frame->bits > G729_KIT_MAX_FRAME_BYTES * 8)
        return -1;
    // Rounds up to whole bytes: 80 bits give 10 and 118 give 15. An 80-bit frame therefore needs
    // 12 words, and nothing is written unless all fit.
    int32_t bytes = (frame->bits + 7) / 8;
    if (maxWords < 2 + bytes)
        return -1;
    words[0] = G729_KIT_SERIAL_SYNC;
    words[1] = static_cast<uint16_t>(frame->bits);
    for (int32_t i = 0; i < bytes; i++)
        words[2 + i] = frame->bytes[i];
    return 2 + bytes;
}

void* G729KitAlloc(int32_t bytes)
{
    // A negative size would turn into a huge one in the cast.
    return bytes < 0 ? nullptr : codec_mem_alloc(static_cast<size_t>(bytes));
}

void G729KitRelease(void* mem)
{
    codec_mem_free(mem);
}
