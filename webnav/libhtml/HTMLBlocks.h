// Blocks for the records a page's conversion makes by the hundred thousand
// (markers, elements) and frees together: cut in order from 64 KB regions
// of their own, so that making and freeing one costs a few instructions.
#pragma once

#include <stddef.h>

// Cuts blocks for one list while it is being made.
typedef struct BlockCutter {
    struct BlockRegion* current;
} BlockCutter;

// A zeroed block of `size` bytes (8-byte aligned); null when out of memory.
void* CutBlock(BlockCutter* cutter, size_t size);
// Ends the cutting: from now on the last region goes with its last block.
void EndCutting(BlockCutter* cutter);
// Frees a block cut by CutBlock (null is ignored).
void FreeBlock(void* block);
