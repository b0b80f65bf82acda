// Text lists in memory handles (layout in corelib.h).
#include "internal.h"

#include <cstring>

namespace {

// Sizes are handed back in a uint16_t, so a list, type prefix included, may not pass 65535 bytes.
const uint32_t kMaxList = 0xFFFF;

// Pointers into a locked list: a count word, one length word per entry, then the texts end to end
// with no terminators. It is good only while the block stays locked and its count unchanged, since
// `texts` is worked out from `count`.
struct View {
    uint8_t* base;      // the list without its prefix
    uint16_t count;
    uint16_t* lengths;
    uint8_t* texts;
};

// A prefixed list starts with a two-byte type word, which `base` steps over. The const is cast
// away so that the readers and the editing calls can share this one helper.
View Read(const void* list, BOOL prefixed)
{
    View v;
    v.base = const_cast<uint8_t*>(static_cast<const uint8_t*>(list)) + (prefixed ? 2 : 0);
    std::memcpy(&v.count, v.base, 2);
    v.lengths = reinterpret_cast<uint16_t*>(v.base + 2);
    v.texts = v.base + 2 + 2u * v.count;
    return v;
}

uint32_t TextBytes(const View& v)
{
    uint32_t total = 0;
    for (uint16_t i = 0; i < v.count; i++)
        total += v.lengths[i];
    return total;
}

}  // namespace

extern "C" {

// Makes a list whose count word is `count`. `quota` adds room for later texts to the block but is
// not part of the size reported: 3 entries with a prefix and a quota of 100 report 2 + 2 + 6 = 10
// bytes in a block of 110.
CoreStatus CORE_API ListAllocate(uint16_t count, uint16_t quota, BOOL prefixed, MemHandle* list, void*, uint16_t* size)
{
    if (!list)
        return CORE_ERR_BADARG;
    uint32_t bytes = (prefixed ? 2u : 0u) + 2u + 2u * count;
    if (bytes + quota > kMaxList)
        return CORE_ERR_TOOBIG;
    CoreStatus status = OSMemAlloc(0, bytes + quota, list);
    if (status)
        return status;
    auto* start = static_cast<uint8_t*>(OSLockObject(*list));
    if (prefixed) {
        uint16_t type = OMBRA_TYPE_TEXT_LIST;
        std::memcpy(start, &type, 2);
    }
    auto* base = start + (prefixed ? 2 : 0);
    std::memcpy(base, &count, 2);
    OSUnlockObject(*list);
    if (size)
        *size = (uint16_t)bytes;
    return 0;
}

// Inserts before `position`; a position equal to the count appends. Inserting "xy" at 1 into "ab",
// "cde" without a prefix grows the list from 11 to 15 bytes: the texts move from offset 6 to 8,
// "cde" moves on from 10 to 12, and "xy" lands at 10.
CoreStatus CORE_API ListAddEntry(MemHandle list, BOOL prefixed, uint16_t* size, uint16_t position, const char* text,
                                 uint16_t length)
{
    void* locked = OSLockObject(list);
    if (!locked || !size)
        return CORE_ERR_BADHANDLE;
    View v = Read(locked, prefixed);
    uint32_t used = (uint32_t)(v.texts - static_cast<uint8_t*>(locked)) + TextBytes(v);
    if (position > v.count) {
        OSUnlockObject(list);
        return CORE_ERR_BADARG;
    }
    uint32_t grown = used + 2u + length;
    // The lock is released before the block may be resized. A resize can move it, so the address
    // and the view are taken afresh afterwards.
    OSUnlockObject(list);
    if (grown > kMaxList)
        return CORE_ERR_TOOBIG;
    uint32_t capacity = 0;
    OSMemGetSize(list, &capacity);
    if (capacity < grown) {
        CoreStatus status = OSMemRealloc(list, grown);
        if (status)
            return status;
    }
    locked = OSLockObject(list);
    v = Read(locked, prefixed);
    uint8_t* end = static_cast<uint8_t*>(locked) + used;
    uint32_t before = 0;
    for (uint16_t i = 0; i < position; i++)
        before += v.lengths[i];
    // Open a gap for the length word, then one for the text.
    std::memmove(v.texts + 2, v.texts, end - v.texts);
    // The texts had to move first, because the last length word now takes the two bytes where they
    // began.
    std::memmove(v.lengths + position + 1, v.lengths + position, 2u * (v.count - position));
    v.lengths[position] = length;
    uint8_t* texts = v.texts + 2;
    uint8_t* at = texts + before;
    std::memmove(at + length, at, end + 2 - at);
    if (length)
        std::memcpy(at, text, length);
    uint16_t count = (uint16_t)(v.count + 1);
    std::memcpy(v.base, &count, 2);
    OSUnlockObject(list);
    *size = (uint16_t)grown;
    return 0;
}

// Removing entry 0 of "ab", "cde" without a prefix first moves "cde" down over "ab", then moves
// the remaining length word and "cde" down two bytes together, which leaves 2 + 2 + 3 = 7 bytes.
// The block itself is not made smaller.
CoreStatus CORE_API ListRemoveEntry(MemHandle list, BOOL prefixed, uint16_t* size, uint16_t position)
{
    void* locked = OSLockObject(list);
    if (!locked || !size)
        return CORE_ERR_BADHANDLE;
    View v = Read(locked, prefixed);
    if (position >= v.count) {
        OSUnlockObject(list);
        return CORE_ERR_BADARG;
    }
    uint8_t* end = v.texts + TextBytes(v);
    uint32_t before = 0;
    for (uint16_t i = 0; i < position; i++)
        before += v.lengths[i];
    uint16_t length = v.lengths[position];
    // Close the text's gap, then the length word's.
    uint8_t* at = v.texts + before;
    std::memmove(at, at + length, end - at - length);
    end -= length;
    std::memmove(v.lengths + position, v.lengths + position + 1, end - (uint8_t*)(v.lengths + position + 1));
    uint16_t count = (uint16_t)(v.count - 1);
    std::memcpy(v.base, &count, 2);
    *size = (uint16_t)(end - 2 - static_cast<uint8_t*>(locked));
    OSUnlockObject(list);
    return 0;
}

// The text answered points into the caller's list and has no terminator, so it must be used with
// its length and only while the list stays in place.
CoreStatus CORE_API ListGetText(const void* list, BOOL prefixed, uint16_t index, const char** text, uint16_t* length)
{
    if (!list)
        return CORE_ERR_BADARG;
    View v = Read(list, prefixed);
    if (index >= v.count)
        return CORE_ERR_BADARG;
    uint32_t before = 0;
    for (uint16_t i = 0; i < index; i++)
        before += v.lengths[i];
    if (text)
        *text = reinterpret_cast<const char*>(v.texts + before);
    if (length)
        *length = v.lengths[index];
    return 0;
}

uint16_t CORE_API ListGetNumEntries(const void* list, BOOL prefixed)
{
    return list ? Read(list, prefixed).count : 0;
}

// The size is worked out from the length words, not from the memory block, so spare room at the
// end is not counted; the type prefix is.
uint16_t CORE_API ListGetSize(const void* list, BOOL prefixed)
{
    if (!list)
        return 0;
    View v = Read(list, prefixed);
    return (uint16_t)((v.texts - static_cast<const uint8_t*>(list)) + TextBytes(v));
}

}  // extern "C"
