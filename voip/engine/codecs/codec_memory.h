// Allocation for everything in this folder, so that tests can make one fail.
#pragma once

#include <cstddef>

// Zero-filled block, or none.
void* codec_mem_alloc(size_t bytes);
// Block whose contents are left as they are (scratch space that is written before it is read).
void* codec_mem_alloc_scratch(size_t bytes);
void codec_mem_free(void* block);

// Test seam: while a hook is set, it is asked before each allocation and a true answer
// makes that allocation fail. None restores normal allocation.
typedef bool (*CodecMemFailHook)(size_t bytes);
void codec_mem_set_fail_hook(CodecMemFailHook hook);
