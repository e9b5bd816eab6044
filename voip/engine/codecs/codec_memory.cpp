/*
 * Wraps the C heap functions, with one process-wide hook that both allocators ask first.
 */
#include "codec_memory.h"

#include <cstdlib>

static CodecMemFailHook g_failHook = nullptr;

void* codec_mem_alloc(size_t bytes)
{
    if (g_failHook && g_failHook(bytes))
        return nullptr;
    // Zero bytes become one, so a null result means failure alone.
    return calloc(1, bytes ? bytes : 1);
}

void* codec_mem_alloc_scratch(size_t bytes)
{
    if (g_failHook && g_failHook(bytes))
        return nullptr;
    return malloc(bytes ? bytes : 1);
}

void codec_mem_free(void* block)
{
    free(block);
}

void codec_mem_set_fail_hook(CodecMemFailHook hook)
{
    g_failHook = hook;
}
