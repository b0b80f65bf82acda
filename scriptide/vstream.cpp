// The script text stream over one memory handle.
#include "internal.h"

#include <cstring>

namespace {
// Keeps a byte stream in one memory block that is locked only while bytes are copied. InitStream
// must supply the block before Write accepts data, whereas Read without one simply yields zero
// bytes. Reading and writing move the same position, so a writer's length is its position and a
// reader's length is the block size. Write grows the block through SetSize.
enum { STREAM_PAGE = 4096 };
}

VStream::VStream(uint8_t isWrite, uint8_t isKind)
    : write(isWrite), kind(isKind), refcon(0), buffer(0), size(0), position(0)
{
}

VStream::~VStream()
{
    if (buffer)
        OSMemFree(buffer);
}

uint16_t VStream::InitStream(uint32_t wanted)
{
    // A request for zero bytes gives a writer one page; any other stream just becomes empty, with
    // no allocation.
    if (wanted == 0) {
        if (write != 1) {
            size = 0;
            return 0;
        }
        wanted = STREAM_PAGE;
    }
    MemHandle handle = 0;
    CoreStatus status = OSMemAlloc(0x4000, wanted, &handle);
    if (status)
        return status;
    // The old block goes only after the new one exists, so a failed allocation leaves the stream
    // as it was.
    if (buffer)
        OSMemFree(buffer);
    buffer = handle;
    memset(OSLockObject(buffer), 0, wanted);
    OSUnlockObject(buffer);
    size = wanted;
    position = 0;
    return 0;
}

uint16_t VStream::SetSize(uint32_t wanted)
{
    if (wanted != size) {
        CoreStatus status = OSMemRealloc(buffer, wanted);
        if (status)
            return status;
    }
    size = wanted;
    return 0;
}

uint32_t VStream::GetSize()
{
    return write ? position : size;
}

uint16_t VStream::Read(uint8_t *data, uint32_t wanted, uint32_t *got)
{
    uint32_t count = 0;
    if (size != 0 && buffer && data) {
        count = wanted < size - position ? wanted : size - position;
        if (count) {
            const uint8_t *bytes = static_cast<const uint8_t *>(OSLockObject(buffer));
            memcpy(data, bytes + position, count);
            OSUnlockObject(buffer);
            position += count;
        }
    }
    if (got)
        *got = count;
    // Running out of data is no error; the caller sees it from a count below the request.
    return 0;
}

uint16_t VStream::Write(const uint8_t *data, uint32_t length)
{
    if (!buffer) {
        AssertFailed("hMem!=0L", IDE_MODULE_STREAM);
        return CORE_ERR_BADHANDLE;
    }
    if (length && !data)
        return CORE_ERR_BADARG;
    // With 4000 bytes held, writing 96 more reaches 4096 and grows the block to two pages, 8192
    // bytes.
    if (position + length >= size) {
        // Whole pages of what the stream will hold, plus one: an exact multiple still gains a page.
        uint32_t pages = (position + length) / STREAM_PAGE + 1;
        uint16_t status = SetSize(pages * STREAM_PAGE);
        if (status)
            return status;
    }
    uint8_t *bytes = static_cast<uint8_t *>(OSLockObject(buffer));
    memcpy(bytes + position, data, length);
    OSUnlockObject(buffer);
    position += length;
    return 0;
}
