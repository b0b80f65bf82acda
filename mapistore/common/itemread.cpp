// Items opened for reading in pieces (the text stream's source).
#include "existing.h"

#include <string.h>

// Opens one item of a message as a block of its own and then serves its bytes in pieces, at a
// position the caller carries in the request. OpenMessageItem turns a body or an attachment into a
// temporary file, and for other items notes where the value lies in the message. It also fixes the
// item's size, which bounds the later reads. ReadItemStream follows the `inFile` mark set at
// opening to choose between the two sources.
StatusWord OpenMessageItem(MemHandle handle, uint32_t number, uint32_t reference, const char *format,
                           uint32_t formatCode, uint32_t *length, MemHandle *out)
{
    if ((!number && !reference) || !length || !out)
        return QMC_ERR_INVALID_PARAMETER;
    *out = 0;
    MACB *message = nullptr;
    StatusWord status = qmcLockMACB(handle, &message);
    if (status)
        return status;
    qmcItemEntry entry;
    if (!qmcFindItem(message, number, &entry)) {
        qmcUnlockMACB(message);
        return QMC_ERR_INVALID_PARAMETER;
    }
    MemHandle block = 0;
    CoreStatus core = OSMemAlloc(0, sizeof(ICB), &block);
    if (core) {
        qmcUnlockMACB(message);
        return QMC_STATUS(QMC_ERR_NO_MEMORY, core);
    }
    ICB *item = (ICB *)OSLockObject(block);
    memset(item, 0, sizeof *item);
    item->head.magic = QMC_MAGIC_ICB;
    item->head.self = block;
    item->head.parent = handle;
    if (entry.desc.kind == QMC_ITEM_BODY || entry.desc.kind == QMC_ITEM_ATTACHMENT) {
        // GetAttachmentItem delivers to files only and a body has to be rendered first, so both
        // are put in a temporary file that the reads then use.
        core = OSCreateTempFile("~QMC", item->file, sizeof item->file);
        if (core) {
            status = QMC_STATUS(QMC_ERR_GENERAL, core);
        } else {
            item->inFile = 1;
            // The null buffer makes both routines write to the named file; they return the number
            // of bytes in `data.size`.
            qmcBuffFileDesc data = {0, nullptr, 0, item->file};
            status = entry.desc.kind == QMC_ITEM_BODY
                         ? GetNotePartItem(message, &entry, format, formatCode, &data)
                         : GetAttachmentItem(message, &entry, format, formatCode, &data);
            item->size = data.size;
        }
    } else {
        // Only the value's block id is kept, not its bytes, so each read locks the value again.
        // The size leaves out the type word.
        item->value = entry.value;
        item->size = entry.desc.size;
    }
    if (!status)
        status = qmcItemOpened(message, block);
    if (status) {
        if (item->inFile)
            OSFileDelete(item->file);
        OSUnlockObject(block);
        OSMemFree(block);
        qmcUnlockMACB(message);
        return status;
    }
    *length = item->size;
    OSUnlockObject(block);
    qmcUnlockMACB(message);
    *out = block;
    return QMC_OK;
}

StatusWord ReadItemStream(MemHandle handle, qmcReadRequest *request)
{
    if (!request || !request->count || !request->buffer || request->reserved)
        return QMC_ERR_INVALID_PARAMETER;
    ICB *item = nullptr;
    StatusWord status = qmcLockICB(handle, &item);
    if (status)
        return status;
    // A position at the end is an error, not an empty read. With size 10, position 8 and count 5,
    // the read gives 2 bytes and position 10; the next one gets error 5 and count 0.
    if (request->position >= item->size) {
        request->count = 0;
        qmcUnlockICB(item);
        return QMC_ERR_INVALID_PARAMETER;
    }
    uint32_t count = item->size - request->position;
    if (count > request->count)
        count = request->count;
    if (!item->inFile) {
        uint32_t blockSize = 0;
        const uint8_t *bytes = (const uint8_t *)OSLockBlock(item->value, &blockSize);
        // The stored value starts with a two-byte type word, skipped in the copy. The sum is made
        // in 64 bits so that a size near the 32-bit limit cannot wrap and pass the test.
        if (!bytes || blockSize < 2 + (uint64_t)item->size)
            status = QMC_STATUS(QMC_ERR_GENERAL, CORE_ERR_BADARG);
        else
            memcpy(request->buffer, bytes + 2 + request->position, count);
        OSUnlockBlock(item->value);
    } else {
        // The file stays open from the first read to the item's close, so
        // that a read in pieces costs no more than one read.
        CoreStatus core = item->open ? 0 : OSFileOpen(item->file, 0, &item->open);
        if (core)
            item->open = 0;
        FileHandle file = item->open;
        // Seeking before each read lets the caller set `position` freely, although the file stays
        // open between reads.
        if (!core)
            core = OSFileSeek(file, request->position);
        if (core)
            status = QMC_STATUS(QMC_ERR_GENERAL, core);
        // Pieces are at most 32767 bytes: 70,000 bytes are read as 32767, 32767 and 4466. A read
        // of no bytes counts as a failure; otherwise a file shorter than expected would keep the
        // loop running.
        for (uint32_t done = 0; !status && done < count;) {
            uint32_t piece = count - done < 32767 ? count - done : 32767, read = 0;
            core = OSFileRead(file, request->buffer + done, piece, &read);
            if (core || !read)
                status = QMC_STATUS(QMC_ERR_READ_FAILED, core);
            done += read;
        }
    }
    // After a failure the position stays where it was, but the count is 0 and must be set again
    // before the read is repeated.
    if (status) {
        request->count = 0;
    } else {
        request->count = count;
        request->position += count;
    }
    qmcUnlockICB(item);
    return status;
}
