// Block regions for markers and elements.
#include "HTMLBlocks.h"

#include <windows.h>

#include <stdint.h>

// A region: this header, then its blocks. Regions are reserved from the
// system, which aligns them to its 64 KB allocation granularity, and every
// block begins in the first 64 KB of its region: a block's region is its
// address rounded down to 64 KB, so a block needs no header of its own.
struct BlockRegion {
    uint32_t live;     // blocks not yet freed
    uint32_t used;     // bytes cut, header included
    uint32_t size;
    uint32_t cutting;  // still the current region of a cutter: kept when empty
};

namespace {

const size_t kRegionSize = 0x10000;
const size_t kHeader = (sizeof(BlockRegion) + 7) & ~(size_t)7;
// A larger block takes a region of its own.
const size_t kLargeBlock = kRegionSize / 4;

BlockRegion* NewRegion(size_t size, bool cutting)
{
    BlockRegion* region = (BlockRegion*)VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!region)
        return nullptr;
    region->live = 0;
    region->used = (uint32_t)kHeader;
    region->size = (uint32_t)size;
    region->cutting = cutting ? 1 : 0;
    return region;
}

void ReleaseIfDone(BlockRegion* region)
{
    if (region && region->live == 0 && !region->cutting)
        VirtualFree(region, 0, MEM_RELEASE);
}

}  // namespace

void* CutBlock(BlockCutter* cutter, size_t size)
{
    size = (size + 7) & ~(size_t)7;
    if (size >= 0x40000000u)
        return nullptr;
    BlockRegion* region;
    if (size > kLargeBlock) {
        region = NewRegion((kHeader + size + kRegionSize - 1) & ~(kRegionSize - 1), false);
    } else {
        region = cutter->current;
        if (!region || region->used + size > region->size) {
            BlockRegion* fresh = NewRegion(kRegionSize, true);
            if (!fresh)
                return nullptr;
            EndCutting(cutter);
            cutter->current = region = fresh;
        }
    }
    if (!region)
        return nullptr;
    // Fresh pages of the system are zeroed, and a region's bytes are cut once.
    void* block = (uint8_t*)region + region->used;
    region->used += (uint32_t)size;
    region->live++;
    return block;
}

void EndCutting(BlockCutter* cutter)
{
    BlockRegion* region = cutter->current;
    cutter->current = nullptr;
    if (region) {
        region->cutting = 0;
        ReleaseIfDone(region);
    }
}

void FreeBlock(void* block)
{
    if (!block)
        return;
    BlockRegion* region = (BlockRegion*)((uintptr_t)block & ~(uintptr_t)(kRegionSize - 1));
    region->live--;
    ReleaseIfDone(region);
}
