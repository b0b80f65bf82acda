// Status texts, through the session's character set.
#include "statustext.h"

#include "session.h"
#include "text.h"

// The largest text of a string table, with its terminator.
#define QMC_TEXT_WORK 511

// Turns a status word into two readable texts: its low half selects a message of the given module,
// its core part one loaded with a null module, and both pass through the session's character-set
// table while the session block is locked.
static void LoadText(HMODULE module, uint16_t id, MemHandle table, char *output, uint16_t size)
{
    char work[QMC_TEXT_WORK];
    uint16_t length = OSLoadString(module, id, work, sizeof work);
    // Keeps the terminator inside the buffer: a length of 511 or more becomes 510. A length of 0
    // ends as an empty text.
    if (length >= sizeof work)
        length = sizeof work - 1;
    work[length] = 0;
    qmcStringCopy(table, QMC_COPY_EXPORT | QMC_COPY_TERMINATE, work, length, output, size);
}

StatusWord GetStatusText(HMODULE module, MemHandle session, StatusWord status, uint16_t ownSize, char *ownText,
                         uint16_t coreSize, char *coreText)
{
    SCB *scb = nullptr;
    StatusWord locked = qmcLockSCB(session, (void **)&scb);
    if (locked)
        return locked;
    if (ownSize && ownText)
        LoadText(module, QMC_OWN(status), scb->charSetTable, ownText, ownSize);
    if (coreSize && coreText)
        LoadText(nullptr, QMC_CORE(status), scb->charSetTable, coreText, coreSize);
    qmcUnlockSCB(scb);
    return QMC_OK;
}
