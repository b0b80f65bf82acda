// Block regions for markers and elements.
#include "HTMLBlocks.h"

#include <windows.h>

#include <stdint.h>
#include <stdlib.h>

#include <mutex>

// A region: this header, then its blocks. Regions are 64 KB aligned (the
// system's allocation granularity) and every block begins in the first 64 KB
// of its region: a block's region is its address rounded down to 64 KB, so a
// block needs no header of its own. The 64 KB regions are handed out from
// chunks of sixteen, reserved and released whole: a page of megabytes makes
// and frees a few dozen mappings rather than hundreds.
struct RegionChunk;
struct BlockRegion {
    uint32_t live;     // blocks not yet freed
    uint32_t used;     // bytes cut, header included
    uint32_t size;
    uint32_t cutting;  // still the current region of a cutter: kept when empty
    RegionChunk* chunk;  // null for a region of its own (a large block)
};

struct RegionChunk {
    uint8_t* base;
    uint32_t handedOut;  // regions given out, in order
    uint32_t done;       // of those, regions whose blocks are all freed
};

namespace {

const size_t kRegionSize = 0x10000;
const uint32_t kChunkRegions = 16;
const size_t kHeader = (sizeof(BlockRegion) + 7) & ~(size_t)7;
// A larger block takes a region of its own.
const size_t kLargeBlock = kRegionSize / 4;

// The chunk regions are handed out from; chunks are shared by every cutter.
struct Chunks {
    std::mutex lock;
    RegionChunk* current = nullptr;
};

Chunks& AllChunks()
{
    static Chunks chunks;
    return chunks;
}

void ReleaseChunk(RegionChunk* chunk)
{
    VirtualFree(chunk->base, 0, MEM_RELEASE);
    free(chunk);
}

BlockRegion* NewRegion(size_t size, bool cutting)
{
    BlockRegion* region;
    RegionChunk* chunk = nullptr;
    if (size == kRegionSize) {
        Chunks& chunks = AllChunks();
        std::lock_guard<std::mutex> guard(chunks.lock);
        if (!chunks.current) {
            RegionChunk* fresh = (RegionChunk*)malloc(sizeof(RegionChunk));
            void* base = fresh ? VirtualAlloc(nullptr, kRegionSize * kChunkRegions, MEM_RESERVE | MEM_COMMIT,
                                              PAGE_READWRITE)
                               : nullptr;
            if (!base) {
                free(fresh);
                return nullptr;
            }
            *fresh = RegionChunk{(uint8_t*)base, 0, 0};
            chunks.current = fresh;
        }
        chunk = chunks.current;
        region = (BlockRegion*)(chunk->base + kRegionSize * chunk->handedOut++);
        if (chunk->handedOut == kChunkRegions)
            chunks.current = nullptr;  // released when its last region is done
    } else {
        region = (BlockRegion*)VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (!region)
            return nullptr;
    }
    region->live = 0;
    region->used = (uint32_t)kHeader;
    region->size = (uint32_t)size;
    region->cutting = cutting ? 1 : 0;
    region->chunk = chunk;
    return region;
}

void ReleaseIfDone(BlockRegion* region)
{
    if (!region || region->live != 0 || region->cutting)
        return;
    RegionChunk* chunk = region->chunk;
    if (!chunk) {
        VirtualFree(region, 0, MEM_RELEASE);
        return;
    }
    Chunks& chunks = AllChunks();
    std::lock_guard<std::mutex> guard(chunks.lock);
    // A chunk whose every region given out is done goes, the current one too
    // (the next region then comes from a new chunk).
    if (++chunk->done == chunk->handedOut) {
        if (chunks.current == chunk)
            chunks.current = nullptr;
        ReleaseChunk(chunk);
    }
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
