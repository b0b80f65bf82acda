// Copying, moving and deleting a folder's messages. A folder holds documents
// by membership: copying adds them to the destination, moving also takes
// them out of this folder, deleting takes them out and leaves them in the
// database. A view selects by formula: nothing joins or leaves it; deleting
// through it deletes only documents that no folder holds (a document in a
// folder is the folder's and is kept).
#include <mapiutil.h>
#include <string.h>

#include <vector>

#include "containers.h"
#include "msp/folder.h"
#include "msp/store.h"
#include "stored.h"

namespace {

// Keeps the core's own code inside the general status, so the recorded error still tells which
// core call result caused it.
StatusWord CoreFailure(CoreStatus core)
{
    return QMC_STATUS(QMC_ERR_GENERAL, core);
}

// The header is probed before cValues is read, and the array only when there is an entry, so an
// empty list passes whatever lpbin holds. The cap keeps the size product small: at most 0xFFFFF
// entries of 16 bytes on a 64-bit build, just under 16 MB. The identifiers the entries point to
// are not probed here; MessageIds checks those.
bool ReadableList(const ENTRYLIST *list)
{
    return MapiCanRead(list, sizeof *list) && list->cValues < 0x100000 &&
           (!list->cValues || MapiCanRead(list->lpbin, list->cValues * sizeof(SBinary)));
}

}  // namespace

// TRUE when one of the store's folders holds the document.
static bool HeldByFolder(IMS *store, DatabaseHandle db, NoteId id)
{
    // Slots count from 1 and HighestFolder is itself a valid slot, hence the inclusive bound.
    for (ULONG slot = 1; slot <= store->HighestFolder(); slot++) {
        const FolderRec *rec = store->Folder(slot);
        // Views are passed over because they show a document without holding it, and a record
        // without a note id has no collection to open.
        if (!rec->isFolder || !rec->noteId)
            continue;
        CollectionHandle collection = 0;
        if (QIFOpenCollection(db, db, rec->noteId, OPEN_NOT_UP_TO_DATE, 0, &collection, nullptr, nullptr, nullptr,
                              nullptr))
            continue;
        COLLECTIONPOSITION position;
        // Zero from the lookup means found. The result is kept in a local so that the collection
        // is closed on both outcomes.
        bool held = QIFLocateNote(collection, &position, id) == 0;
        QIFCloseCollection(collection);
        if (held)
            return true;
    }
    return false;
}

// Takes the listed documents out of the view this folder shows, leaving those a
// folder holds (*partial is then set). Each removal is told to this folder's
// tables, or through the store to every table that shows the folder.
SCODE FLDR::RemoveFromView(const ENTRYLIST *list, DatabaseHandle db, bool throughStore, bool *partial)
{
    // The entries are cast without checks, so MessageIds must have accepted the list first. A
    // failed removal ends the loop; entries before it stay removed and their rows have already
    // been announced.
    for (ULONG i = 0; i < list->cValues; i++) {
        const EID *eid = (const EID *)list->lpbin[i].lpb;
        if (HeldByFolder(m_store, db, eid->own.a)) {
            *partial = true;
            continue;
        }
        if (StatusWord status = RemoveMessage(m_container, eid->own.a, eid->own.b))
            return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
        if (throughStore)
            m_store->TableChange(m_eid, eid, TABLE_ROW_DELETED, 0, MAPI_MESSAGE);
        else
            ContentsChanged(eid, TABLE_ROW_DELETED);
    }
    return S_OK;
}

// On failure *ids may still hold a partly filled table. The caller owns it either way and destroys
// it when it is not zero.
SCODE FLDR::MessageIds(const ENTRYLIST *list, MemHandle *ids)
{
    *ids = 0;
    if (CoreStatus core = IDCreateTable(4, ids)) {
        *ids = 0;
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, CoreFailure(core));
    }
    for (ULONG i = 0; i < list->cValues; i++) {
        const SBinary &b = list->lpbin[i];
        // The identifier must pass both tests before its fields are read below.
        if (m_store->FIsInvalidEID(b.cb, (LPENTRYID)b.lpb) || !FIsMessage((const EID *)b.lpb))
            return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
        BOOL inserted = FALSE;
        CoreStatus core = IDInsert(*ids, ((const EID *)b.lpb)->own.a, &inserted);
        // A duplicate is not a core error: for the list A, B, A the third insert succeeds but
        // leaves inserted FALSE, so CORE_ERR_BADARG stands in as the reason.
        if (core || !inserted)
            return SetErrorStatus(MAPI_E_EXTENDED_ERROR, CoreFailure(core ? core : (CoreStatus)CORE_ERR_BADARG));
    }
    return S_OK;
}

STDMETHODIMP FLDR::CopyMessages(LPENTRYLIST list, LPCIID iid, LPVOID destArg, ULONG window, LPMAPIPROGRESS progress,
                                ULONG flags)
{
    Trace("CopyMessages");
    if (SCODE sc = CheckValid())
        return sc;
    if (!list || !ReadableList(list) || !destArg)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~(MESSAGE_MOVE | MESSAGE_DIALOG | MAPI_DECLINE_OK))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    FLDR *dest = (FLDR *)(IMAPIFolder *)destArg;
    Enter();
    BOOL same = FALSE;
    SameStore(dest, &same);
    // Between different stores the support object does the copying, with this folder as the
    // source. From Enter on, each return has to be preceded by Leave, as here.
    if (!same) {
        Leave();
        return m_support ? m_support->CopyMessages(&IID_IMAPIFolder, (LPVOID)(IMAPIFolder *)this, list, iid, destArg,
                                                   window, progress, flags)
                         : SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
    }
    const bool move = (flags & MESSAGE_MOVE) != 0;
    const bool fromView = !GetIsOmbraFolder();
    // Moving what a view shows to the Trash is deleting it.
    const bool deleting = move && fromView && FIsTrash(dest->Getlpeid());
    SCODE sc = S_OK;
    // The destination needs membership of its own, so it must be a folder with a note id. A
    // deletion skips this test because nothing is added to the Trash.
    if (!deleting && (!dest->GetIsOmbraFolder() || !dest->GetFolderNoteId()))
        sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_ERR_VIEW);
    else if (!deleting && move && fromView)
        sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_ERR_VIEW);
    // Without this shortcut, a move onto the same folder would add documents that are already
    // there and then take them out, leaving the folder without them. It succeeds before the list's
    // entries are checked.
    if (SUCCEEDED(sc) && move && !deleting) {
        ULONG equal = FALSE;
        sc = m_store->CompareEntryIDs(sizeof(EID), (LPENTRYID)dest->Getlpeid(), sizeof(EID), (LPENTRYID)m_eid, 0,
                                      &equal);
        if (SUCCEEDED(sc) && equal) {
            Leave();
            return S_OK;
        }
    }
    if (FAILED(sc)) {
        Leave();
        return sc;
    }
    // Every entry is checked, and none may come twice, before anything changes.
    MemHandle ids = 0;
    sc = MessageIds(list, &ids);
    CoreStatus core = 0;
    MCCB *mccb = nullptr;
    // When the list is refused, mccb stays null, which skips both branches below and leads
    // straight to the cleanup.
    if (SUCCEEDED(sc)) {
        StatusWord status = qmcLockMCCB(m_container, &mccb);
        if (status) {
            mccb = nullptr;
            sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
        }
    }
    bool partial = false;
    if (mccb && deleting) {
        // The handle is copied out because mccb may not be used once unlocked, and RemoveFromView
        // works on m_container itself.
        DatabaseHandle db = mccb->database;
        qmcUnlockMCCB(mccb);
        mccb = nullptr;
        if (SUCCEEDED(sc))
            sc = RemoveFromView(list, db, false, &partial);
    } else if (mccb) {
        // Adding comes before removing, so a failed add leaves the source folder as it was.
        core = FolderDocAdd(mccb->database, 0, dest->GetFolderNoteId(), ids, 0);
        if (!core && move)
            core = FolderDocRemove(mccb->database, 0, GetFolderNoteId(), ids, 0);
        qmcUnlockMCCB(mccb);
        if (core)
            sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, CoreFailure(core));
        // Tables hear of the change only after the database calls succeeded; a core failure has
        // set sc and the loop does not run.
        for (ULONG i = 0; i < list->cValues && SUCCEEDED(sc); i++) {
            const EID *eid = (const EID *)list->lpbin[i].lpb;
            if (move)
                m_store->TableChange(m_eid, eid, TABLE_ROW_DELETED, 0, MAPI_MESSAGE);
            // The destination lists the message under its own identifier.
            EID row = *eid;
            // Only the local copy is re-parented; the caller's list keeps the source's
            // identifiers.
            row.parent = dest->Getlpeid()->own;
            row.ownNoteId = dest->GetFolderNoteId();
            row.parentNoteId = dest->Getlpeid()->parentNoteId;
            m_store->TableChange(dest->Getlpeid(), &row, TABLE_ROW_ADDED, 0, MAPI_MESSAGE);
        }
    }
    if (ids)
        IDDestroyTable(ids);
    Leave();
    // With three documents listed and one held by a folder, two are removed and this warning is
    // returned. It is a success code, so a FAILED test does not catch it.
    if (SUCCEEDED(sc) && partial)
        return MAPI_W_PARTIAL_COMPLETION;
    return sc;
}

// A folder's documents leave in one call driven by the id table, while a view's are taken one by
// one from the list, since each needs its own check for a holding folder.
STDMETHODIMP FLDR::DeleteMessages(LPENTRYLIST list, ULONG, LPMAPIPROGRESS progress, ULONG flags)
{
    Trace("DeleteMessages");
    if (SCODE sc = CheckValid())
        return sc;
    if (!list || !ReadableList(list) || (progress && !MapiCanRead(progress, sizeof(void *))))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~MESSAGE_DIALOG)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    Enter();
    const bool fromView = !GetIsOmbraFolder();
    MemHandle ids = 0;
    SCODE sc = MessageIds(list, &ids);
    CoreStatus core = 0;
    bool partial = false;
    MCCB *mccb = nullptr;
    if (SUCCEEDED(sc)) {
        StatusWord status = qmcLockMCCB(m_container, &mccb);
        if (status) {
            mccb = nullptr;
            sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
        }
    }
    // Passing true sends each removal through the store, where CopyMessages tells just this
    // folder's tables.
    if (mccb && fromView) {
        DatabaseHandle db = mccb->database;
        qmcUnlockMCCB(mccb);
        if (SUCCEEDED(sc))
            sc = RemoveFromView(list, db, true, &partial);
    } else if (mccb) {
        core = FolderDocRemove(mccb->database, 0, GetFolderNoteId(), ids, 0);
        qmcUnlockMCCB(mccb);
        if (core)
            sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, CoreFailure(core));
        for (ULONG i = 0; i < list->cValues && SUCCEEDED(sc); i++)
            m_store->TableChange(m_eid, (const EID *)list->lpbin[i].lpb, TABLE_ROW_DELETED, 0, MAPI_MESSAGE);
    }
    // Reached on failure as well, which frees the table MessageIds leaves behind when it refuses
    // an entry.
    if (ids)
        IDDestroyTable(ids);
    Leave();
    if (SUCCEEDED(sc) && partial)
        return MAPI_W_PARTIAL_COMPLETION;
    return sc;
}
