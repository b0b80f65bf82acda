// What a folder does to the store's folders: creating, copying, moving,
// deleting and emptying them, the walk over a folder's children and the
// filling of its hierarchy table.
#include <mapiutil.h>
#include <string.h>

#include <string>

#include "containers.h"
#include "msp/folder.h"
#include "msp/parent.h"
#include "msp/store.h"
#include "views.h"

namespace {

// A full folder path, separators and closing NUL included, must fit in this many bytes.
// CreateFolder adds up the parent path, one backslash and the new name: 1000 + 1 + 22 = 1023
// passes, while 1000 + 1 + 23 = 1024 is refused because no byte is left for the NUL.
const size_t kPathSize = 1024;

// A core failure of a folder call.
StatusWord CoreFailure(CoreStatus core)
{
    return QMC_STATUS(QMC_ERR_GENERAL, core);
}

}  // namespace

// Builds an identifier that belongs to the caller on success; on failure *out stays null. With
// registerChild and a folder type it also claims a slot in the store's table, fills the record
// there and counts the child on this folder. Otherwise no record is touched.
SCODE FLDR::NewEID(ULONG type, NoteId noteId, EID **out, BOOL registerChild)
{
    Trace("NewEID");
    *out = nullptr;
    EID *eid = nullptr;
    if (SCODE sc = m_mem.allocate(sizeof(EID), (void **)&eid))
        return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    memset(eid, 0, sizeof *eid);
    eid->type = type;
    eid->version = EID_VERSION;
    eid->ownNoteId = noteId;
    const bool folderType = type <= EID_TYPE_FOLDER2;
    if (!registerChild || !folderType) {
        // A new message: no reference of its own yet; like the rows of the
        // folder's contents table it names its folder.
        eid->parent = m_eid->own;
        eid->ownNoteId = GetFolderNoteId();
        eid->parentNoteId = m_eid->parentNoteId;
        *out = eid;
        return S_OK;
    }
    // Registering needs this folder's own record, since the child's level, parent reference and
    // child count are derived from it.
    if (!m_rec) {
        m_mem.free(eid);
        return SetErrorStatus(MAPI_E_INVALID_OBJECT, QMC_ERR_FOLDER_MISSING);
    }
    // Finds this folder's child in the highest matching slot; its ordinal is the base for the new
    // one. Both the reference and the note ID of the parent must match, and a record whose own
    // reference is (0, 0) is skipped.
    const FolderRec *last = nullptr;
    for (ULONG slot = 1; slot <= m_store->HighestFolder(); slot++) {
        const FolderRec *r = m_store->Folder(slot);
        if (SameRefs(r->parent, m_rec->own) && r->parentNoteId == m_rec->noteId && (r->own.a || r->own.b))
            last = r;
    }
    // Slots are handed out upwards until the table is full, and only then are freed ones reused.
    // With 75 slots the last index is 74: when that is the highest in use, 75 is out of range and
    // the search runs from 74 down to 11, leaving the fixed slots 0 to 10 alone. A reused slot
    // does not change the highest mark.
    ULONG slot = m_store->HighestFolder() + 1;
    if (slot >= FOLDER_SLOTS) {
        slot = 0;
        for (ULONG i = FOLDER_SLOTS - 1; i > FOLDER_FIXED_HIGHEST && !slot; i--) {
            const FolderRec *r = m_store->Folder(i);
            if (!r->own.a && !r->own.b && !r->parent.a && !r->parent.b)
                slot = i;
        }
        if (!slot) {
            m_mem.free(eid);
            return SetErrorStatus(MAPI_E_TABLE_TOO_BIG, QMC_ERR_NO_MEMORY);
        }
    } else {
        m_store->SetHighestFolder(slot);
    }
    // Counted only now that a slot is certain, so the failures above leave this folder's record as
    // it was. ChildGone takes the count back when a child goes.
    m_rec->childCount++;
    m_rec->hasSubfolders = TRUE;
    FolderRec *rec = m_store->Folder(slot);
    m_store->ResetFolderRec(rec, false);
    // A reference pairs an ordinal with a level. After a last child (3, 2) the new one becomes (4,
    // 2); the first child of a folder at level 1 becomes (0, 2).
    rec->own = last ? qmcRef{last->own.a + 1, last->own.b} : qmcRef{0, m_rec->own.b + 1};
    rec->parent = m_rec->own;
    rec->noteId = noteId;
    rec->parentNoteId = m_rec->noteId;
    rec->objectType = MAPI_FOLDER;
    rec->folderType = type == EID_TYPE_ROOT ? 0 : type;
    rec->access = 1;
    eid->own = rec->own;
    eid->parent = rec->parent;
    eid->parentNoteId = rec->parentNoteId;
    *out = eid;
    return S_OK;
}

// Scans the table from slot 1 on each call and returns the first match, so a walk keeps its
// position only in the walkMark fields. These sit in the store's shared records, which means two
// marked walks over the same children would disturb each other. The caller frees *child.
SCODE FLDR::FindRef(const EID *parent, EID **child, ULONG *slot, bool unmarkedOnly)
{
    *child = nullptr;
    for (ULONG i = 1; i <= m_store->HighestFolder(); i++) {
        FolderRec *r = m_store->Folder(i);
        // Reset records and special folders the database lacks are no children.
        if (!SameRefs(r->parent, parent->own) || r->parentNoteId != parent->ownNoteId || (!r->own.a && !r->own.b) ||
            !r->displayName || (unmarkedOnly && r->walkMark))
            continue;
        // Marked before the identifier is built, so a FindNextRef after a failure here moves on
        // instead of meeting the same child again.
        r->walkMark = 1;
        *slot = i;
        return m_store->FolderEID(r, child);
    }
    return MAPI_E_NOT_FOUND;
}

// Ignores the marks and so returns the lowest matching slot on every call. DeleteSubFolder relies
// on this: once a child's record is reset, the same call yields the next child.
SCODE FLDR::FindFirstRef(const EID *parent, EID **child, ULONG *slot)
{
    Trace("FindFirstRef");
    return FindRef(parent, child, slot, false);
}

SCODE FLDR::FindNextRef(const EID *parent, EID **child, ULONG *slot)
{
    Trace("FindNextRef");
    return FindRef(parent, child, slot, true);
}

// Called with the folder's own m_eid it walks the children; called with a child it writes one row.
// The test below compares pointers, not contents, so a walk has to be started with m_eid itself
// and not with a copy.
SCODE FLDR::HierarchyEntry(LONG depth, LONG deepest, const EID *eid, LPTABLEDATA data)
{
    Trace("HierarchyEntry");
    if (depth > deepest)
        return S_OK;
    // Only the owner's own children give rows, so the walk goes no deeper.
    if (eid != m_eid)
        return UpdateRow(data, eid, TRUE, depth);
    // FindNextRef passes over marked records, so a mark left by an earlier walk would drop that
    // child from the table.
    ClearWalkMarks();
    EID *child = nullptr;
    ULONG slot = 0;
    SCODE sc = FindFirstRef(eid, &child, &slot);
    while (SUCCEEDED(sc)) {
        // The depth comes from the child's level: level 2 gives depth 1. If deepest is 0, that
        // child returns S_OK without a row and the walk goes on.
        sc = HierarchyEntry((LONG)child->own.b - 1, deepest, child, data);
        MAPIFreeBuffer(child);
        child = nullptr;
        if (SUCCEEDED(sc))
            sc = FindNextRef(eid, &child, &slot);
    }
    // MAPI_E_NOT_FOUND is the normal end of the walk, also for a folder without children, so it
    // counts as success. Other errors are passed on.
    return sc == MAPI_E_NOT_FOUND ? S_OK : sc;
}

SCODE FLDR::UpdateRow(LPTABLEDATA data, const EID *eid, BOOL added, LONG depth)
{
    Trace("UpdateRow");
    if (!data || (!added && FIsUnsavedEID(eid)))
        return S_OK;
    ULONG type = 0;
    LPMAPIFOLDER folder = nullptr;
    SCODE sc = m_store->OpenEntry(sizeof(EID), (LPENTRYID)eid, nullptr, 0, &type, (LPUNKNOWN *)&folder);
    if (FAILED(sc))
        return sc;
    ULONG count = 0;
    LPSPropValue values = nullptr;
    sc = folder->GetProps((LPSPropTagArray)&kHierarchyColumns, 0, &count, &values);
    folder->Release();
    // A column the folder cannot supply comes back as a PT_ERROR value with
    // MAPI_W_ERRORS_RETURNED; the row is still usable.
    if (sc != S_OK && sc != MAPI_W_ERRORS_RETURNED)
        return sc;
    sc = S_OK;
    if (added) {
        // The fixed positions depend on the order of kHierarchyColumns: the last entry is
        // overwritten with the depth and index 1 with the current time, so a change to that list
        // must keep both places. A depth of -1 drops the last entry by shortening count.
        values[count - 1].ulPropTag = PR_DEPTH;
        values[count - 1].Value.l = depth;
        if (depth == -1)
            count--;
        SYSTEMTIME now;
        GetSystemTime(&now);
        values[1].ulPropTag = PR_LAST_MODIFICATION_TIME;
        SystemTimeToFileTime(&now, &values[1].Value.ft);
        // Only the owner's own children are rows of its table.
        if (eid->own.b == m_eid->own.b + 1) {
            SRow row = {0, count, values};
            // HrModifyRow replaces a row that has the same index column value, so adding a folder
            // twice does not give two rows.
            sc = data->HrModifyRow(&row);
            if (FAILED(sc))
                SetErrorStatus(sc, QMC_ERR_TABLE_OP);
        }
    }
    m_mem.free(values);
    return sc;
}

// Writes parent, subfolder flag, name and comment through SetProps. A folderType of 0 marks the
// root, which has no parent to look up and gets its own identifier in that place. The record must
// be attached beforehand because the subfolder flag is read from it.
SCODE FLDR::InitFolderProperties(ULONG folderType, ULONG, const char *name, const char *comment, const EID *eid,
                                 NoteId)
{
    Trace("InitFolderProperties");
    if (!m_rec)
        return SetErrorStatus(MAPI_E_INVALID_OBJECT, QMC_ERR_FOLDER_MISSING);
    EID *parent = nullptr;
    if (folderType != 0) {
        SCODE sc = HrGetParentEID(m_store, eid, &parent);
        if (FAILED(sc))
            return SetErrorStatus(sc, QMC_ERR_INVALID_ENTRYID);
    }
    SPropValue values[4] = {};
    values[0].ulPropTag = PR_PARENT_ENTRYID;
    values[0].Value.bin.cb = sizeof(EID);
    values[0].Value.bin.lpb = (BYTE *)(parent ? parent : eid);
    values[1].ulPropTag = PR_SUBFOLDERS;
    values[1].Value.b = folderType == 0 ? 1 : (unsigned short)(m_rec->hasSubfolders != 0);
    values[2].ulPropTag = PR_DISPLAY_NAME_A;
    values[2].Value.lpszA = (LPSTR)(name ? name : "");
    values[3].ulPropTag = PR_COMMENT_A;
    // An absent or empty comment falls back to the name, and a null name to an empty string, so no
    // null string reaches SetProps.
    values[3].Value.lpszA = (LPSTR)(comment && *comment ? comment : name ? name : "");
    SCODE sc = SetProps(4, values, nullptr);
    // Freed only after SetProps, because values[0] points into it.
    if (parent)
        MAPIFreeBuffer(parent);
    return sc;
}

// Finds or creates the folder in the database, loads it into the store's table, then opens an
// object on its record and writes its properties. The caller owns the returned object; *out is
// null on a failure after the argument checks.
STDMETHODIMP FLDR::CreateFolder(ULONG folderType, LPTSTR nameArg, LPTSTR commentArg, LPCIID iid, ULONG flags,
                                LPMAPIFOLDER *out)
{
    Trace("CreateFolder");
    if (SCODE sc = CheckValid())
        return sc;
    const char *name = (const char *)nameArg, *comment = (const char *)commentArg;
    if (!MapiCanWrite(out, sizeof *out) || (iid && !MapiCanRead(iid, sizeof(IID))) || folderType > FOLDER_SEARCH ||
        !name || !MapiCanRead(name, 1) || (comment && !MapiCanRead(comment, 1)))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    *out = nullptr;
    if (flags & ~(OPEN_IF_EXISTS | MAPI_DEFERRED_ERRORS | MAPI_UNICODE))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    // The store's names are 8-bit text.
    if (flags & MAPI_UNICODE)
        return SetErrorStatus(MAPI_E_BAD_CHARWIDTH, QMC_ERR_INVALID_PARAMETER);
    // The range check above lets root and search folders through, so they end here with
    // MAPI_E_NO_SUPPORT rather than as invalid parameters.
    if (folderType != FOLDER_GENERIC)
        return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
    // The backslash separates the parts of a path, so a name that contains one would read as two
    // folders.
    size_t nameLength = strlen(name);
    if (!nameLength || strchr(name, '\\'))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    const char *here = GetFolderName() ? GetFolderName() : "";
    // A path that would not fit the folder table's names is refused, never cut.
    if (strlen(here) + 1 + nameLength >= kPathSize)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (!GetIsOmbraFolder() && !FIsRoot(m_eid) && !FIsIPMSubTree(m_eid))
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_ERR_VIEW);
    // From here on errors are kept in sc instead of returned at once, so that every path reaches
    // Leave.
    Enter();
    ULONG slot = 0;
    bool isNew = false;
    SCODE sc = S_OK;
    // Besides answering, the lookup supplies the slot that is used further down when the folder
    // already exists.
    if (m_store->FolderExists(GetFolderNoteId(), name, here, &slot)) {
        if (!(flags & OPEN_IF_EXISTS))
            sc = SetErrorStatus(MAPI_E_COLLISION, QMC_ERR_COLLISION);
    } else {
        isNew = true;
        MCCB *mccb = nullptr;
        StatusWord status = qmcLockMCCB(m_container, &mccb);
        NoteId created = 0;
        if (status) {
            sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
        } else {
            // The new folder takes the mail view's columns.
            CoreStatus core = FolderCreate(mccb->database, 0, qmcDefaultViewNote(mccb->database), 0, name,
                                           (uint16_t)nameLength, 0, 0, &created);
            if (core)
                sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_STATUS(QMC_ERR_FOLDER_CREATE, core));
            else if (GetFolderNoteId() && (core = FolderMove(mccb->database, 0, created, 0, GetFolderNoteId(), 0)))
                sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, CoreFailure(core));
            // The container is held only for the core calls; loading the record into the table
            // happens after it is released.
            qmcUnlockMCCB(mccb);
        }
        if (SUCCEEDED(sc)) {
            std::string path = std::string(here) + "\\" + name;
            // The new folder has no known slot yet. Loading its record by note ID and path puts it
            // in the table, and the second FolderExists then finds the slot.
            status = m_store->LoadFolderInfo(nullptr, created, path.c_str(), TRUE);
            if (status)
                sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
            else if (!m_store->FolderExists(GetFolderNoteId(), name, here, &slot))
                sc = SetErrorStatus(MAPI_E_CALL_FAILED, QMC_ERR_FOLDER_CREATE);
        }
    }
    EID *eid = nullptr;
    FLDR *folder = nullptr;
    if (SUCCEEDED(sc)) {
        FolderRec *rec = m_store->Folder(slot);
        sc = m_store->FolderEID(rec, &eid);
        if (FAILED(sc))
            SetErrorStatus(MAPI_E_CALL_FAILED, QMC_ERR_FOLDER_CREATE);
        else
            sc = NewFLDR(eid, m_store, iid, MAPI_MODIFY, &folder);
        if (SUCCEEDED(sc)) {
            // Must come before InitFolderProperties, which refuses to work without a record.
            folder->SetPtrFolderRec(rec);
            sc = folder->InitFolderProperties(FOLDER_GENERIC, 0, name, comment, eid, rec->noteId);
            // A folder that was merely opened through OPEN_IF_EXISTS already has its row, so only
            // a new one is announced.
            if (SUCCEEDED(sc) && isNew)
                m_store->TableChange(m_eid, eid, TABLE_ROW_ADDED, (LONG)eid->own.b - 1, MAPI_FOLDER);
        }
        if (FAILED(sc) && folder) {
            folder->Release();
            folder = nullptr;
        }
    }
    if (eid)
        MAPIFreeBuffer(eid);
    *out = folder;
    Leave();
    return sc;
}

// Copies or moves a folder within this store and hands other stores over to the support object.
// The chain of checks takes the container lock as its last step, so a non-null mccb means that all
// checks passed.
STDMETHODIMP FLDR::CopyFolder(ULONG size, LPENTRYID id, LPCIID iid, LPVOID destArg, LPTSTR newNameArg, ULONG window,
                              LPMAPIPROGRESS progress, ULONG flags)
{
    Trace("CopyFolder");
    if (SCODE sc = CheckValid())
        return sc;
    if (m_store->FIsInvalidEID(size, id) || !FIsFolder((const EID *)id) || !destArg)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~(FOLDER_MOVE | FOLDER_DIALOG | COPY_SUBFOLDERS | MAPI_DECLINE_OK | MAPI_UNICODE))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    FLDR *dest = (FLDR *)(IMAPIFolder *)destArg;
    const char *newName = (const char *)newNameArg;
    Enter();
    BOOL same = FALSE;
    SameStore(dest, &same);
    if (!same) {
        // Leave comes first here because the support object's call runs outside this folder's
        // Enter and Leave.
        Leave();
        // Another store's folder: MAPI copies between stores.
        return m_support ? m_support->CopyFolder(&IID_IMAPIFolder, (LPVOID)(IMAPIFolder *)this, size, id, iid,
                                                 destArg, newNameArg, window, progress, flags)
                         : SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
    }
    const bool move = (flags & FOLDER_MOVE) != 0;
    ULONG type = 0;
    FLDR *named = nullptr;
    SCODE sc = m_store->OpenEntry(size, id, nullptr, 0, &type, (LPUNKNOWN *)&named);
    EID *child = nullptr;
    ULONG slot = 0;
    MCCB *mccb = nullptr;
    if (FAILED(sc)) {
    } else if (!dest->GetIsOmbraFolder() && !FIsIPMSubTree(dest->Getlpeid())) {
        sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_ERR_VIEW);
    } else if (!named->GetIsOmbraFolder()) {
        sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_ERR_VIEW);
    } else if (IsSpecialFolder(named->Getlpeid()) || named->Getlpeid()->own.b <= 1) {
        sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_ERR_SPECIAL_FOLDER);
    } else if (!move && !(flags & COPY_SUBFOLDERS) && SUCCEEDED(FindFirstRef(named->Getlpeid(), &child, &slot))) {
        sc = SetErrorStatus(MAPI_E_HAS_FOLDERS, QMC_ERR_HAS_FOLDERS);
    } else if (move && (dest->GetFolderNoteId() == named->GetFolderNoteId() ||
                        dest->Getlpeid()->own.b > named->Getlpeid()->own.b)) {
        // Under itself or one of its own folders: the core refuses a cycle.
        sc = SetErrorStatus(MAPI_E_FOLDER_CYCLE, QMC_ERR_INVALID_PARAMETER);
    } else {
        StatusWord status = qmcLockMCCB(m_container, &mccb);
        if (status) {
            mccb = nullptr;
            sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
        }
    }
    // The child was looked up only to learn whether one exists; its identifier is not needed any
    // more.
    if (child)
        MAPIFreeBuffer(child);
    if (mccb) {
        DatabaseHandle db = mccb->database;
        NoteId source = named->GetFolderNoteId(), target = dest->GetFolderNoteId();
        CoreStatus core = 0;
        // A move keeps the note ID, so the result starts as the source; a copy replaces it with
        // the ID that FolderCopy returns.
        NoteId result = source;
        if (move) {
            core = FolderMove(db, 0, source, 0, target, 0);
        } else {
            const char *copyName = newName && *newName ? newName : nullptr;
            // FolderCopy takes no target, so the copy is made first and then moved under the
            // destination.
            core = FolderCopy(db, 0, source, copyName, copyName ? (uint16_t)strlen(copyName) : 0, 0, &result);
            if (!core)
                core = FolderMove(db, 0, result, 0, target, 0);
            // Subfolders go with the copy, each under its copied parent.
            for (ULONG i = 1; !core && (flags & COPY_SUBFOLDERS) && i <= m_store->HighestFolder(); i++) {
                // Matches records directly under the source. Views and special folders without a
                // note are passed over, and the first core error ends the loop.
                const FolderRec *r = m_store->Folder(i);
                if (r->parentNoteId != source || !r->isFolder || !r->noteId)
                    continue;
                NoteId sub = 0;
                core = FolderCopy(db, 0, r->noteId, nullptr, 0, 0, &sub);
                if (!core)
                    core = FolderMove(db, 0, sub, 0, result, 0);
            }
        }
        qmcUnlockMCCB(mccb);
        if (core) {
            sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, CoreFailure(core));
        } else {
            if (move) {
                // The moved folder's records go; they come back from the
                // database under their new path. This folder's row above
                // is told what it holds now.
                ChildGone();
                m_store->TableChange(m_eid, named->Getlpeid(), TABLE_ROW_DELETED, (LONG)named->Getlpeid()->own.b - 1,
                                     MAPI_FOLDER);
                m_store->RemoveFolderRecords(source);
            }
            // Both a moved and a copied folder are read back from the database by note ID, so that
            // the table holds them under dest.
            sc = m_store->ReloadFolder(result, dest);
        }
    }
    if (named)
        named->Release();
    Leave();
    return sc;
}

// Checks the arguments and that the folder is not in use, then leaves the work to DeleteSubFolder.
// Enter and Leave sit here and not in the recursive part, so a whole tree is deleted within one
// pair.
STDMETHODIMP FLDR::DeleteFolder(ULONG size, LPENTRYID id, ULONG, LPMAPIPROGRESS progress, ULONG flags)
{
    Trace("DeleteFolder");
    if (SCODE sc = CheckValid())
        return sc;
    if (flags & ~(DEL_FOLDERS | DEL_MESSAGES | FOLDER_DIALOG))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    if (m_store->FIsInvalidEID(size, id) || !FIsFolder((const EID *)id))
        return SetErrorStatus(MAPI_E_INVALID_ENTRYID, QMC_ERR_INVALID_ENTRYID);
    if (progress && !MapiCanRead(progress, sizeof(void *)))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    Enter();
    BOOL used = FALSE;
    SCODE sc = InUse((const EID *)id, &used);
    if (SUCCEEDED(sc) && used)
        sc = SetErrorStatus(MAPI_E_NO_ACCESS, QMC_ERR_NO_ACCESS);
    if (SUCCEEDED(sc))
        sc = DeleteSubFolder((const EID *)id, flags, FALSE);
    Leave();
    return sc;
}

// The counterpart of the counting in NewEID. A count of 0 is not lowered, as an unsigned value
// would wrap around. Going from 2 to 1 keeps hasSubfolders, going from 1 to 0 clears it.
void FLDR::ChildGone()
{
    if (m_rec && m_rec->childCount && --m_rec->childCount == 0)
        m_rec->hasSubfolders = FALSE;
}

// Works depth first: subfolders, then the document memberships, then the folder itself. It is
// called on the parent of eid, whose child count it lowers; EmptyFolder instead passes the
// folder's own identifier with keepFolder set, and then the folder, its record and the count stay.
SCODE FLDR::DeleteSubFolder(const EID *eid, ULONG flags, BOOL keepFolder)
{
    Trace("DeleteSubFolder");
    ULONG type = 0;
    FLDR *named = nullptr;
    SCODE sc = m_store->OpenEntry(sizeof(EID), (LPENTRYID)eid, nullptr, 0, &type, (LPUNKNOWN *)&named);
    if (FAILED(sc))
        return sc;
    if (!keepFolder && IsSpecialFolder(eid))
        sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_ERR_SPECIAL_FOLDER);
    else if (!keepFolder && !named->GetIsOmbraFolder())
        sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_ERR_VIEW);
    // Subfolders first: each is deleted (and its record reset) before the next is looked for.
    for (EID *child = nullptr; SUCCEEDED(sc);) {
        ULONG slot = 0;
        // Starting again from the first child works because a deleted child's record no longer
        // matches. A failed delete sets sc and ends the loop, which would otherwise find the same
        // child again.
        SCODE found = FindFirstRef(named->Getlpeid(), &child, &slot);
        if (found == MAPI_E_NOT_FOUND)
            break;
        if (FAILED(found))
            sc = SetErrorStatus(found, QMC_ERR_FOLDER_MISSING);
        else if (!(flags & DEL_FOLDERS))
            sc = SetErrorStatus(MAPI_E_HAS_FOLDERS, QMC_ERR_HAS_FOLDERS);
        else
            sc = named->DeleteSubFolder(child, flags, FALSE);
        if (child)
            MAPIFreeBuffer(child);
        child = nullptr;
    }
    MCCB *mccb = nullptr;
    // Views and folders without a note have no document memberships to remove, so the core calls
    // are skipped for them.
    if (SUCCEEDED(sc) && named->GetFolderNoteId() && named->GetIsOmbraFolder()) {
        StatusWord status = qmcLockMCCB(m_container, &mccb);
        if (status)
            sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
        uint32_t documents = 0;
        CoreStatus core = 0;
        // Each branch runs only if those before it found nothing wrong: count, refuse documents
        // without DEL_MESSAGES, remove the memberships, delete the folder. With 3 documents and no
        // DEL_MESSAGES it stops at the second step and the memberships stay.
        if (SUCCEEDED(sc) && (core = FolderDocCount(mccb->database, 0, named->GetFolderNoteId(), 0, &documents)))
            sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, CoreFailure(core));
        else if (SUCCEEDED(sc) && documents && !(flags & DEL_MESSAGES))
            sc = SetErrorStatus(MAPI_E_HAS_MESSAGES, QMC_ERR_HAS_MESSAGES);
        // The documents leave the folder and stay in the database.
        else if (SUCCEEDED(sc) && (core = FolderDocRemoveAll(mccb->database, 0, named->GetFolderNoteId(), 0)))
            sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, CoreFailure(core));
        else if (SUCCEEDED(sc) && !keepFolder &&
                 (core = FolderDeleteIndividual(mccb->database, 0, named->GetFolderNoteId(), 0)))
            sc = SetErrorStatus(MAPI_E_EXTENDED_ERROR, CoreFailure(core));
        if (mccb && !status)
            qmcUnlockMCCB(mccb);
    }
    if (SUCCEEDED(sc) && keepFolder)
        named->ContentsChanged(nullptr, TABLE_CHANGED);
    // Fetched while the object is still held; the record is used again after the release.
    FolderRec *rec = named->GetFolderRec();
    named->Release();
    if (SUCCEEDED(sc) && !keepFolder) {
        // The rows above tell what this folder holds once the child is gone.
        ChildGone();
        EID *parent = nullptr;
        // The parent is looked up and told before the record is reset, while the table still
        // describes the folder.
        if (SUCCEEDED(HrGetParentEID(m_store, eid, &parent))) {
            m_store->TableChange(parent, eid, TABLE_ROW_DELETED, (LONG)eid->own.b - 1, MAPI_FOLDER);
            MAPIFreeBuffer(parent);
        }
        if (rec)
            m_store->ResetFolderRec(rec, false);
    }
    return sc;
}

STDMETHODIMP FLDR::EmptyFolder(ULONG, LPMAPIPROGRESS, ULONG flags)
{
    Trace("EmptyFolder");
    if (SCODE sc = CheckValid())
        return sc;
    if (flags & ~(FOLDER_DIALOG | DEL_ASSOCIATED))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    if (!GetIsOmbraFolder())
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_ERR_VIEW);
    Enter();
    // Both delete flags are passed, so neither subfolders nor documents can make the call refuse.
    // DEL_ASSOCIATED is accepted but changes nothing here.
    SCODE sc = DeleteSubFolder(m_eid, DEL_FOLDERS | DEL_MESSAGES, TRUE);
    Leave();
    return sc;
}
