/*
 * Runs the G.729 kit behind driver calls that work on a CodecHandle. Open builds an object for the
 * handle's direction and keeps it in codecObject; encode and decode then handle one frame per
 * call, and close frees the object. Each frame passes through a kit frame allocated and released
 * within the call. The first frame restarts the kit's stream before it is coded. Inner functions
 * report failure as -1 or null, which the driver calls turn into kDriverError.
 */
#include "g729_driver.h"

#include <cstring>

#include "g729_kit.h"

namespace {

const int32_t kDriverError = 1;
const int32_t kFrameSamples = 80;
const int32_t kFrameBytes = 10;

// An encoder or decoder: the kit's state, the blocks it lives in and the scratch size.
struct G729DrvObject {
    // Null until the kit's Create succeeds. It points into the blocks below, so it is unusable
    // once they are released.
    G729KitState* state;
    G729KitBlock blocks[G729_KIT_MAX_BLOCKS];
    // Counts only the blocks that have memory, so cleanup knows how far allocation got.
    int32_t blockCount;
    int32_t scratchBytes;
    // Nonzero until the first frame, which triggers the kit's Reinit.
    int32_t firstFrame;
};

const char* const kBitRateNames[] = {"8KBPS"};
const char* const kTransportNames[] = {"RTP"};
// Has static storage because g729DrvQuery hands out its address.
const int32_t kStoredFour = 4;

// Also cleans up a partly built object, which works because the object starts zero-filled: a null
// state skips the close and a zero blockCount skips the loop. The close comes first because the
// state that holds the coding channel lies inside the blocks.
void free_object(G729DrvObject* object)
{
    if (!object)
        return;
    if (object->state)
        G729KitGetOps()->Control(object->state, G729_KIT_CTL_CLOSE, nullptr);
    for (int32_t i = 0; i < object->blockCount; i++)
        G729KitRelease(object->blocks[i].mem);
    G729KitRelease(object);
}

// Follows the kit's protocol: ask for the sizes, allocate the blocks, then let Create build the
// state in them. Any failure undoes the steps already taken and returns null.
G729DrvObject* create_object(int32_t direction)
{
    const G729KitOps* kit = G729KitGetOps();
    G729DrvObject* object = static_cast<G729DrvObject*>(G729KitAlloc(sizeof(G729DrvObject)));
    if (!object)
        return nullptr;
    G729KitInfo info;
    int32_t count = 0;
    // The order of the tests matters: count is checked against the fixed array before MemAlloc
    // fills in sizes there.
    if (kit->GetInfo(direction, &info) != G729_KIT_OK || kit->NumAlloc(direction, &count) != G729_KIT_OK ||
        count < 1 || count > G729_KIT_MAX_BLOCKS || kit->MemAlloc(direction, object->blocks) != G729_KIT_OK) {
        free_object(object);
        return nullptr;
    }
    object->scratchBytes = info.scratchBytes;
    // blockCount goes up only after an allocation succeeds, so if block 2 fails, free_object
    // releases blocks 0 and 1 alone.
    for (; object->blockCount < count; object->blockCount++) {
        G729KitBlock& block = object->blocks[object->blockCount];
        block.mem = G729KitAlloc(block.size);
        if (!block.mem) {
            free_object(object);
            return nullptr;
        }
    }
    if (kit->Create(direction, object->blocks, &object->state) != G729_KIT_OK) {
        free_object(object);
        return nullptr;
    }
    object->firstFrame = 1;
    return object;
}

G729DrvObject* g729DrvCreateEncoder()
{
    return create_object(G729_KIT_ENCODER);
}

G729DrvObject* g729DrvCreateDecoder()
{
    return create_object(G729_KIT_DECODER);
}

void g729DrvFreeEncoder(G729DrvObject* object)
{
    free_object(object);
}

void g729DrvFreeDecoder(G729DrvObject* object)
{
    free_object(object);
}

// One frame of 80 samples into out; the number of bytes written, or -1.
int32_t g729DrvEncodeFrame(const int16_t* samples, uint8_t* out, G729DrvObject* object)
{
    const G729KitOps* kit = G729KitGetOps();
    // Sized from GetInfo at creation. Every return below this point has to release it.
    G729KitFrame* scratch = static_cast<G729KitFrame*>(G729KitAlloc(object->scratchBytes));
    if (!scratch)
        return -1;
    if (object->firstFrame) {
        // Cleared before the attempt, so Reinit runs once per object. If it cannot open a channel,
        // the kit's Encode refuses this and later frames.
        object->firstFrame = 0;
        if (kit->Reinit(G729_KIT_MODE_DEFAULT, object->state) != G729_KIT_OK) {
            G729KitRelease(scratch);
            return -1;
        }
    }
    // Room for the sync word, the bit count and one word for each of up to 15 payload bytes.
    uint16_t serial[2 + G729_KIT_MAX_FRAME_BYTES];
    if (kit->Encode(object->state, samples, scratch) != G729_KIT_OK ||
        G729KitPackSerial(scratch, serial, 2 + G729_KIT_MAX_FRAME_BYTES) < 2) {
        G729KitRelease(scratch);
        return -1;
    }
    int32_t bits = serial[1];
    // The usual frame has 80 bits and gives 10 bytes. The case for 118 bits is needed because 118
    // / 8 rounds down to 14, one byte short of the 15 that hold them.
    int32_t bytes = bits == 80 ? 10 : bits == 64 ? 8 : bits == 118 ? 15 : bits / 8;
    // Each serial word carries one payload byte in its low half. The size of out is not passed in,
    // so the caller must have room for the whole frame.
    for (int32_t i = 0; i < bytes; i++)
        out[i] = static_cast<uint8_t>(serial[2 + i] & 0xFF);
    G729KitRelease(scratch);
    return bytes;
}

// Decodes one frame and returns 0 or -1, not a count as the encoder does. The kit's decoder takes
// only 10-byte frames, so other lengths end in -1.
int32_t g729DrvDecodeFrame(const uint8_t* payload, int16_t* out, int32_t length, G729DrvObject* object)
{
    const G729KitOps* kit = G729KitGetOps();
    // Keeps the copy below within the 15 bytes of a kit frame.
    if (length < 0 || length > G729_KIT_MAX_FRAME_BYTES)
        return -1;
    G729KitFrame* scratch = static_cast<G729KitFrame*>(G729KitAlloc(object->scratchBytes));
    if (!scratch)
        return -1;
    if (object->firstFrame) {
        object->firstFrame = 0;
        // Only a 15-byte first frame selects the higher-rate mode, and the kit's Reinit refuses
        // that. g729DrvDecode passes 10 bytes, which selects the default.
        int32_t mode = length == 15 ? G729_KIT_MODE_11K8 : G729_KIT_MODE_DEFAULT;
        if (kit->Reinit(mode, object->state) != G729_KIT_OK) {
            G729KitRelease(scratch);
            return -1;
        }
    }
    scratch->frameType = G729KitFrameType(length);
    scratch->bits = length * 8;
    memcpy(scratch->bytes, payload, static_cast<size_t>(length));
    int32_t result = kit->Decode(object->state, scratch, out);
    G729KitRelease(scratch);
    return result == G729_KIT_OK ? 0 : -1;
}

}  // namespace

// Has two uses. With a null info it fills params; otherwise it describes the codec for the given
// direction and leaves params alone.
int32_t g729DrvQuery(int32_t, int32_t direction, CodecInfo* info, CodecParamBlock* params, int16_t)
{
    if (!info) {
        if (!params)
            return kDriverError;
        memset(params, 0, sizeof *params);
        params->words[3] = 0xFFFF;
        return 0;
    }
    if (direction != CODEC_ENCODE && direction != CODEC_DECODE)
        return kDriverError;
    // Fields not set below stay zero, such as outSampleRate when encoding.
    memset(info, 0, sizeof *info);
    info->name = "G729";
    info->bitRateCount = 1;
    // The name tables are static, so the pointers stay valid after the call. Each count must match
    // the length of its table.
    info->bitRateNames = kBitRateNames;
    info->transportCount = 1;
    info->transportNames = kTransportNames;
    info->mediaType = "audio/G729";
    info->reserved6 = 307;
    info->reserved7 = &kStoredFour;
    info->inChannels = 1;
    info->outChannels = 1;
    info->frameMs = 10;
    info->outFrameMs = 10;
    if (direction == CODEC_ENCODE) {
        // PCM side: 8000 samples a second at 2 bytes each make 16000 bytes, and a 10 ms frame has
        // 80 samples or 160 bytes. Coded side: 8000 bits a second are 1000 bytes, or 10 per frame.
        info->inBytesPerSecond = 16000;
        info->inBytesPerFrame = 160;
        info->inSampleRate = 8000;
        info->inBitsPerSample = 16;
        info->inUnitsPerFrame = 80;
        info->inFrameBytes = 160;
        info->inMaxFrameBytes = 160;
        info->outBytesPerSecond = 1000;
        info->outBytesPerFrame = 10;
        info->outFrameBytes = 10;
        info->outMaxFrameBytes = 10;
    } else {
        // The same figures with input and output swapped. inUnitsPerFrame counts coded bytes here,
        // but samples when encoding.
        info->inBytesPerSecond = 1000;
        info->inBytesPerFrame = 10;
        info->inSampleRate = 8000;
        info->inUnitsPerFrame = 10;
        info->inFrameBytes = 10;
        info->inMaxFrameBytes = 10;
        info->outBytesPerSecond = 16000;
        info->outBytesPerFrame = 160;
        info->outSampleRate = 8000;
        info->outBitsPerSample = 16;
        info->outSamplesPerFrame = 80;
        info->outFrameBytes = 160;
        info->outMaxFrameBytes = 160;
    }
    return 0;
}

// Overwrites codecObject without freeing what was there, so an open handle must be closed first.
// An unknown direction leaves it null and returns an error.
int32_t g729DrvOpen(CodecHandle* handle, int16_t)
{
    if (!handle)
        return kDriverError;
    G729DrvObject* object = nullptr;
    if (handle->direction == CODEC_ENCODE)
        object = g729DrvCreateEncoder();
    else if (handle->direction == CODEC_DECODE)
        object = g729DrvCreateDecoder();
    handle->codecObject = object;
    return object ? 0 : kDriverError;
}

// Closing a handle whose object is already null succeeds, since free_object accepts null.
int32_t g729DrvClose(CodecHandle* handle, int16_t)
{
    if (!handle)
        return kDriverError;
    G729DrvObject* object = static_cast<G729DrvObject*>(handle->codecObject);
    if (handle->direction == CODEC_ENCODE)
        g729DrvFreeEncoder(object);
    else if (handle->direction == CODEC_DECODE)
        g729DrvFreeDecoder(object);
    else
        return kDriverError;
    handle->codecObject = nullptr;
    return 0;
}

// Starts a new stream by replacing the object. The result of the close is ignored; a null handle
// or bad direction is reported by the open.
int32_t g729DrvReset(CodecHandle* handle, int16_t level)
{
    g729DrvClose(handle, level);
    return g729DrvOpen(handle, level);
}

int32_t g729DrvEncode(CodecHandle* handle, const int16_t* frame, uint8_t* out, int32_t* produced,
                      CodecParamBlock*, int16_t)
{
    // Cleared before the checks, so a caller that ignores the error sees no output.
    if (produced)
        *produced = 0;
    if (!handle || handle->direction != CODEC_ENCODE || !handle->codecObject || !produced)
        return kDriverError;
    // No input is not an error: the call succeeds with zero bytes produced.
    if (!frame)
        return 0;
    int32_t bytes = g729DrvEncodeFrame(frame, out, static_cast<G729DrvObject*>(handle->codecObject));
    if (bytes < 0)
        return kDriverError;
    *produced = bytes;
    return 0;
}

int32_t g729DrvDecode(CodecHandle* handle, const uint8_t* payload, int32_t remaining, int32_t* used, int16_t* out,
                      int32_t* produced, CodecParamBlock*, int16_t)
{
    if (used)
        *used = 0;
    if (produced)
        *produced = 0;
    if (!handle || handle->direction != CODEC_DECODE || !handle->codecObject || !used || !produced)
        return kDriverError;
    // Less than a whole frame is left untouched with *used at 0. From 25 bytes, two calls take 10
    // each and the third takes none, so a caller's loop has to stop when nothing is used.
    if (remaining < kFrameBytes || !payload)
        return 0;
    // A frame that fails is still used up, so that it is never offered again.
    *used = kFrameBytes;
    if (g729DrvDecodeFrame(payload, out, kFrameBytes, static_cast<G729DrvObject*>(handle->codecObject)) != 0)
        return kDriverError;
    *produced = kFrameSamples;
    return 0;
}
