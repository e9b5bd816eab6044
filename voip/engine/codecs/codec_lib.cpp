/*
 * Routes each call through a table of driver operations, indexed by codec number, and does the
 * buffering the drivers need. Encode and decode ask the driver for its frame size, join the bytes
 * carried in the handle with the new input in a scratch buffer, run the driver over it, and store
 * what is left back in the handle. Open and Query build the table on first use; the calls that
 * take a handle count on an earlier Open for that. The table and its marker are shared by all
 * handles.
 */
#include "codec_lib.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "codec_memory.h"
#include "g729_driver.h"

namespace {

const int16_t kTraceAbove = 3;
// A minimum, not a limit: codecLibEncode allocates more when carried and offered samples exceed
// 16384.
const int32_t kEncodeScratchBytes = 32768;
// Enough for every decode, because codecLibDecode refuses carried plus offered bytes above this
// size before it copies them.
const int32_t kDecodeScratchBytes = CODECLIB_CARRY_BYTES;

CodecTable g_table;
uint32_t g_marker = 0;
// Stands in for codec numbers outside the table, so callers test one operation pointer and need no
// range check of their own.
const CodecTableEntry kNoOperations = {};

void vtrace(const char* format, va_list args)
{
    // Longer lines are cut to 511 characters by vsnprintf.
    char line[512];
    vsnprintf(line, sizeof line, format, args);
    fputs(line, stdout);
}

void trace(int16_t level, const char* format, ...)
{
    if (level <= kTraceAbove)
        return;
    va_list args;
    va_start(args, format);
    vtrace(format, args);
    va_end(args);
}

const CodecTableEntry& entry_of(int32_t codec)
{
    if (codec < 0 || codec >= CODECLIB_TABLE_SIZE)
        return kNoOperations;
    return g_table.entries[codec];
}

void init_if_needed(int16_t level)
{
    if (g_marker != CODECLIB_INITIALISED)
        CodecMngInit(level);
}

void* lib_alloc(int64_t bytes)
{
    // The size arrives as 64 bits so that a product too large for 32 bits is refused here and not
    // wrapped.
    if (bytes <= 0 || bytes > INT32_MAX)
        return nullptr;
    return codec_mem_alloc(static_cast<size_t>(bytes));
}

// The per-call temporary buffers are filled before they are read: no need to clear them.
void* lib_alloc_scratch(int64_t bytes)
{
    if (bytes <= 0 || bytes > INT32_MAX)
        return nullptr;
    return codec_mem_alloc_scratch(static_cast<size_t>(bytes));
}

void lib_free(void* block)
{
    codec_mem_free(block);
}

// Frame sizes from the driver: samples per frame (encode input or decode output) and
// encoded bytes per frame. Zero sizes would never make progress.
int32_t query_frame(CodecHandle* handle, CodecParamBlock* params, int16_t level, CodecInfo* info)
{
    const CodecTableEntry& entry = entry_of(handle->codec);
    if (!entry.Query)
        return CODECLIB_ERR_NO_QUERY;
    // Fields the driver leaves unset then read as zero, which the size check below rejects.
    memset(info, 0, sizeof *info);
    int32_t result = entry.Query(handle->codec, handle->direction, info, params, level);
    if (result != 0)
        return result;
    if (info->inFrameBytes <= 0 || info->outFrameBytes <= 0)
        return CODECLIB_ERR_ARGUMENT;
    return CODECLIB_OK;
}

}  // namespace

// Prints at once, without the level test that trace applies.
void codecLib_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vtrace(format, args);
    va_end(args);
}

int32_t CodecMngInit(int16_t level)
{
    // Clearing first leaves every unregistered number with null operations, which the callers
    // report as errors.
    memset(&g_table, 0, sizeof g_table);
    g_marker = CODECLIB_INITIALISED;
    trace(level, "In CodecMngInit\n");
    CodecTableEntry& g729 = g_table.entries[CODECLIB_G729];
    g729.Open = g729DrvOpen;
    g729.Close = g729DrvClose;
    g729.Reset = g729DrvReset;
    g729.Encode = g729DrvEncode;
    g729.Decode = g729DrvDecode;
    // With no Control operation, codecLibControl answers CODECLIB_ERR_ARGUMENT for this codec.
    g729.Control = nullptr;
    g729.Query = g729DrvQuery;
    return CODECLIB_OK;
}

// The handle is stored in *handle before the driver's Open runs, and that Open's result is
// returned as it is. If the driver fails, *handle therefore still owns memory and the caller must
// pass it to codecLibClose. The manager's own failures, out of memory or no such codec, free
// everything and set *handle to null.
int32_t codecLibOpen(CodecHandle** handle, int32_t codec, int32_t direction, int16_t level)
{
    trace(level, "In codecLibOpen\n");
    init_if_needed(level);
    if (!handle)
        return CODECLIB_ERR_ARGUMENT;
    CodecHandle* h = static_cast<CodecHandle*>(lib_alloc(sizeof(CodecHandle)));
    uint8_t* carry = static_cast<uint8_t*>(lib_alloc(CODECLIB_CARRY_BYTES));
    if (!h || !carry) {
        lib_free(h);
        lib_free(carry);
        *handle = nullptr;
        return CODECLIB_ERR_NO_MEMORY;
    }
    *handle = h;
    h->codec = codec;
    h->direction = direction;
    h->carry = carry;
    h->carriedBytes = 0;
    const CodecTableEntry& entry = entry_of(codec);
    trace(level, "codecLibOpen:pointer=%p\n", reinterpret_cast<void*>(entry.Open));
    if (entry.Open)
        return entry.Open(h, level);
    lib_free(carry);
    lib_free(h);
    *handle = nullptr;
    return CODECLIB_ERR_NO_CODEC;
}

int32_t codecLibClose(CodecHandle* handle, int16_t level)
{
    trace(level, "In codecLibClose\n");
    if (!handle)
        return CODECLIB_OK;
    const CodecTableEntry& entry = entry_of(handle->codec);
    // The driver goes first because it is given the handle, which must still be intact. Its result
    // is ignored and the memory is freed regardless.
    if (entry.Close)
        entry.Close(handle, level);
    lib_free(handle->carry);
    lib_free(handle);
    return CODECLIB_OK;
}

int32_t codecLibReset(CodecHandle* handle, int16_t level)
{
    if (!handle)
        return CODECLIB_ERR_ARGUMENT;
    // The carry is dropped before the driver is looked up, so it is gone even when the codec has
    // no Reset and an error is returned.
    handle->carriedBytes = 0;
    memset(handle->carry, 0, CODECLIB_CARRY_BYTES);
    const CodecTableEntry& entry = entry_of(handle->codec);
    if (!entry.Reset)
        return CODECLIB_ERR_ARGUMENT;
    return entry.Reset(handle, level);
}

int32_t codecLibControl(CodecHandle* handle, int32_t a, int32_t b)
{
    if (!handle)
        return CODECLIB_ERR_ARGUMENT;
    const CodecTableEntry& entry = entry_of(handle->codec);
    if (!entry.Control)
        return CODECLIB_ERR_ARGUMENT;
    return entry.Control(handle, a, b);
}

int32_t codecLibEncode(CodecHandle* handle, const int16_t* samples, int32_t* sampleCount, uint8_t* out,
                       int32_t* outBytes, CodecParamBlock* params, int16_t level)
{
    trace(level, "In codecLibEncode\n");
    if (!sampleCount || !outBytes || !out) {
        trace(level, "codecLibEncode: NULL parameters\n");
        // Zeroing whichever count exists keeps a caller that ignores the result from reading its
        // old room as output.
        if (sampleCount)
            *sampleCount = 0;
        if (outBytes)
            *outBytes = 0;
        return CODECLIB_ERR_ARGUMENT;
    }
    if (!handle || *sampleCount < 0 || (*sampleCount > 0 && !samples))
        return CODECLIB_ERR_ARGUMENT;
    const CodecTableEntry& entry = entry_of(handle->codec);
    if (!entry.Encode)
        return CODECLIB_ERR_ARGUMENT;
    CodecInfo info;
    int32_t result = query_frame(handle, params, level, &info);
    if (result != CODECLIB_OK)
        return result;
    // Samples are 16 bits wide, so the byte size is halved; a size of 1 would give 0 and is
    // refused below.
    const int32_t frameSamples = info.inFrameBytes / 2;
    const int32_t frameBytes = info.outFrameBytes;
    if (frameSamples <= 0)
        return CODECLIB_ERR_ARGUMENT;
    trace(level, "codecLibEncode:InSamplesPerFrame=%d OutBytesPerFrame=%d\n", frameSamples, frameBytes);

    const int32_t carried = handle->carriedBytes / 2;
    const int32_t offered = *sampleCount;
    // Summed in 64 bits, since an offer near INT32_MAX plus the carried samples would overflow 32.
    const int64_t total = static_cast<int64_t>(carried) + offered;
    // With 80-sample frames, a first offer of 50 is only stored, as 100 bytes. A second offer of
    // 50 makes 100 samples: one frame is coded and 20 samples, 40 bytes, stay carried.
    if (total < frameSamples) {
        trace(level, "In codecLibEncode:not enough data\n");
        if (offered > 0)
            memcpy(handle->carry + carried * 2, samples, static_cast<size_t>(offered) * 2);
        handle->carriedBytes = static_cast<int32_t>(total * 2);
        *outBytes = 0;
        return CODECLIB_OK;
    }
    trace(level, "In codecLibEncode:enough data\n");
    if (frameBytes > *outBytes)
        return CODECLIB_ERR_ENCODE_ROOM;

    // What the output cannot take is carried: refuse, before coding anything, an offer
    // whose remainder would not fit the carry buffer.
    int64_t frames = total / frameSamples;
    // For 80-sample, 10-byte frames, 400 samples and 20 bytes of room give min(5, 2) = 2 frames.
    // The other 240 samples are 480 bytes and fit the carry.
    if (frames > *outBytes / frameBytes)
        frames = *outBytes / frameBytes;
    if ((total - frames * frameSamples) * 2 > CODECLIB_CARRY_BYTES)
        return CODECLIB_ERR_CARRY_FULL;

    int64_t scratchBytes = total * 2 > kEncodeScratchBytes ? total * 2 : kEncodeScratchBytes;
    int16_t* scratch = static_cast<int16_t*>(lib_alloc_scratch(scratchBytes));
    if (!scratch)
        return CODECLIB_ERR_NO_MEMORY;
    // Carried samples are older than the offered ones and must precede them.
    memcpy(scratch, handle->carry, static_cast<size_t>(carried) * 2);
    if (offered > 0)
        memcpy(scratch + carried, samples, static_cast<size_t>(offered) * 2);
    trace(level, "codecLibEncode:InsideInBufSz=%d TmpInputSz=%d\n", carried, offered);

    int64_t position = 0;
    int64_t remaining = total;
    int32_t written = 0;
    int32_t error = CODECLIB_OK;
    while (remaining >= frameSamples) {
        // A frame that yields fewer than frameBytes leaves room for more, so the loop codes at
        // least the frames counted above and the remainder still fits the carry.
        if (written + frameBytes > *outBytes)
            break;
        int32_t produced = 0;
        int32_t r = entry.Encode(handle, scratch + position, out + written, &produced, params, level);
        // A driver error does not stop the loop; the last one is kept and returned afterwards.
        if (r != 0)
            error = r;
        if (produced > frameBytes)
            produced = frameBytes;
        if (produced > 0)
            written += produced;
        position += frameSamples;
        remaining -= frameSamples;
        trace(level, "In codecLibEncode:2SumOutputSz=%d TmpInputSz = %d\n", written, (int32_t)remaining);
    }
    // Leaves *outBytes and the carry as they were on entry, so this call's samples are not added
    // to the carry.
    if (error != CODECLIB_OK) {
        lib_free(scratch);
        return error;
    }
    memcpy(handle->carry, scratch + position, static_cast<size_t>(remaining) * 2);
    handle->carriedBytes = static_cast<int32_t>(remaining * 2);
    *outBytes = written;
    trace(level, "In codecLibEncode:InputLeftOverSize = %d\n", handle->carriedBytes);
    lib_free(scratch);
    return CODECLIB_OK;
}

int32_t codecLibDecode(CodecHandle* handle, const uint8_t* payload, int32_t* byteCount, int16_t* out,
                       int32_t* outSamples, CodecParamBlock* params, int16_t level)
{
    trace(level, "In codecLibDecode\n");
    if (!byteCount || !outSamples || !out) {
        trace(level, "codecLibDecode: NULL parameters\n");
        if (byteCount)
            *byteCount = 0;
        if (outSamples)
            *outSamples = 0;
        return CODECLIB_ERR_ARGUMENT;
    }
    if (!handle || *byteCount < 0 || (*byteCount > 0 && !payload))
        return CODECLIB_ERR_ARGUMENT;
    const CodecTableEntry& entry = entry_of(handle->codec);
    if (!entry.Decode)
        return CODECLIB_ERR_ARGUMENT;
    CodecInfo info;
    int32_t result = query_frame(handle, params, level, &info);
    if (result != CODECLIB_OK)
        return result;
    const int32_t frameSamples = info.outFrameBytes / 2;
    if (frameSamples <= 0)
        return CODECLIB_ERR_ARGUMENT;

    const int32_t carried = handle->carriedBytes;
    const int32_t offered = *byteCount;
    // This limit also guarantees that the unread rest can be saved in the carry at the end,
    // however little the driver takes.
    if (static_cast<int64_t>(carried) + offered > CODECLIB_CARRY_BYTES)
        return CODECLIB_ERR_CARRY_FULL;
    trace(level, "codecLibDecode:enough data\n");
    if (frameSamples > *outSamples)
        return CODECLIB_ERR_DECODE_ROOM;

    uint8_t* scratch = static_cast<uint8_t*>(lib_alloc_scratch(kDecodeScratchBytes));
    if (!scratch)
        return CODECLIB_ERR_NO_MEMORY;
    memcpy(scratch, handle->carry, static_cast<size_t>(carried));
    if (offered > 0)
        memcpy(scratch + carried, payload, static_cast<size_t>(offered));
    trace(level, "codecLibDecode:InsideInBufSz=%d TmpInputSz=%d\n", carried, offered);

    int32_t position = 0;
    int32_t remaining = carried + offered;
    int32_t written = 0;
    int32_t used = 0;
    result = CODECLIB_OK;
    // The body runs at least once, so an empty payload with nothing carried still reaches the
    // driver, with remaining = 0. The loop ends when the input is used up or the driver takes
    // nothing, which would otherwise repeat forever.
    do {
        // The room is tested before the rest is offered to the driver.
        if (written + frameSamples > *outSamples) {
            // With 10-byte frames of 80 samples, 30 bytes and room for 160 samples decode two
            // frames. The third pass finds 160 + 80 > 160, so 10 bytes are carried and *outSamples
            // is still set to 160. This code replaces any earlier driver error.
            result = CODECLIB_ERR_OUTPUT_FULL;
            break;
        }
        used = 0;
        int32_t produced = 0;
        int32_t r = entry.Decode(handle, scratch + position, remaining, &used, out + written, &produced, params,
                                 level);
        // Unlike in codecLibEncode, the output count and the carry are updated even after a driver
        // error, so samples can accompany a nonzero result.
        if (r != 0)
            result = r;
        // Keeps position and remaining inside the scratch data whatever count the driver reports.
        if (used < 0 || used > remaining)
            used = used < 0 ? 0 : remaining;
        if (produced < 0 || produced > frameSamples)
            produced = produced < 0 ? 0 : frameSamples;
        position += used;
        remaining -= used;
        written += produced;
        trace(level, "codecLibDecode:2SumOutputSz=%d TmpInputSz = %d inputUsed=%d\n", written, remaining, used);
    } while (remaining >= 1 && used >= 1);

    memcpy(handle->carry, scratch + position, static_cast<size_t>(remaining));
    handle->carriedBytes = remaining;
    *outSamples = written;
    trace(level, "codecLibDecode:InputLeftOverSize = %d\n", remaining);
    lib_free(scratch);
    return result;
}

// Needs no handle, so it may be the first call made and builds the table itself. The info and
// params pointers go to the driver unexamined.
int32_t codecLibQuery(int32_t codec, int32_t direction, CodecInfo* info, CodecParamBlock* params, int16_t level)
{
    init_if_needed(level);
    trace(level, "In codecLibQuery\n");
    const CodecTableEntry& entry = entry_of(codec);
    if (!entry.Query)
        return CODECLIB_ERR_NO_QUERY;
    return entry.Query(codec, direction, info, params, level);
}
