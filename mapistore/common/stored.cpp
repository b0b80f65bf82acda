// Removing messages from the container.
#include "stored.h"

#include "headers.h"

// Deletes one note from a container's database, holding the container locked throughout, but first
// opens the note to refuse one that still has entries in its "Categories" item.
StatusWord RemoveMessage(MemHandle handle, NoteId noteId, uint32_t reference)
{
    if (!noteId && !reference)
        return QMC_ERR_INVALID_PARAMETER;
    MCCB *container = nullptr;
    StatusWord status = qmcLockMCCB(handle, &container);
    if (status)
        return status;
    NoteHandle note = 0;
    CoreStatus core = QSFNoteOpen(container->database, noteId, 9, &note);
    if (core) {
        qmcUnlockMCCB(container);
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    }
    uint16_t categories = myQSFItemGetTextListEntries(note, "Categories");
    // The note is closed before the outcome is decided, so neither the refusal nor the deletion
    // leaves its handle open.
    QSFNoteClose(note);
    if (categories) {
        status = QMC_ERR_FILED_MESSAGE;
    } else if ((core = QSFNoteDelete(container->database, noteId, 0)) != 0) {
        status = QMC_STATUS(QMC_ERR_GENERAL, core);
    }
    qmcUnlockMCCB(container);
    return status;
}
