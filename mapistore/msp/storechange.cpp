// How the store's tables hear of changes: a folder's hierarchy table of a
// child added, changed or gone, its contents tables of messages, and every
// folder above of the changed row under it.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "containers.h"
#include "msp/folder.h"
#include "msp/parent.h"
#include "msp/store.h"

namespace {

// The type and the parent's note id are not compared, so two identifiers that differ only there
// still count as the same folder.
bool SameFolder(const EID *a, const EID *b)
{
    return SameRefs(a->own, b->own) && SameRefs(a->parent, b->parent) && a->ownNoteId == b->ownNoteId;
}

// `param` is the caller's vector. Ids are only gathered here; LoadFolderTree opens the notes once
// the scan has returned.
CoreStatus CORE_API CollectView(void *param, NoteId id, uint16_t)
{
    ((std::vector<NoteId> *)param)->push_back(id);
    return 0;
}

}  // namespace

// Tells the open folders first, then the ancestors, then the other store objects, all under the
// store's lock. A message changed in C, where C is in B and B in A, reaches C's contents tables,
// then B's hierarchy tables as "C modified", then A's as "B modified". The answer is the result of
// the last step alone.
SCODE IMS::TableChange(const EID *folderId, const EID *rowId, ULONG event, LONG, ULONG objectType)
{
    Trace("TableChange");
    CSLockOut();
    // The folders told are taken first: telling one may open others.
    std::vector<FLDR *> told;
    for (CONS *node = m_folders; node; node = node->next) {
        FLDR *folder = (FLDR *)node->object;
        if (SameFolder(folder->Getlpeid(), folderId)) {
            // The reference keeps the folder alive until it has been told, even if a callback
            // drops the last outside one.
            folder->AddRef();
            told.push_back(folder);
        }
    }
    for (FLDR *folder : told) {
        if (objectType == MAPI_FOLDER)
            folder->HierarchyChanged(rowId, event);
        else
            folder->ContentsChanged(rowId, event);
        folder->Release();
    }
    // Above the folder only rows change: its own row in its parent's table,
    // that one's in the grandparent's, and so on.
    EID child = *folderId;
    // The climb ends at the root. The limit of 32 levels stops it if the parent chain never gets
    // there, and a parent that cannot be found ends it early; the other store objects are still
    // told.
    for (int level = 0; level < 32 && !FIsRoot(&child); level++) {
        EID *parent = nullptr;
        if (FAILED(HrGetParentEID(this, &child, &parent)))
            break;
        std::vector<FLDR *> above;
        for (CONS *node = m_folders; node; node = node->next) {
            FLDR *folder = (FLDR *)node->object;
            if (SameFolder(folder->Getlpeid(), parent)) {
                folder->AddRef();
                above.push_back(folder);
            }
        }
        for (FLDR *folder : above) {
            folder->HierarchyChanged(&child, TABLE_ROW_MODIFIED);
            folder->Release();
        }
        // The parent becomes the next child by value, because its buffer is freed just below.
        child = *parent;
        child.type = parent->type;
        MAPIFreeBuffer(parent);
    }
    // The other store objects of the database hear of a change made here.
    SCODE sc = m_applyingRemote ? S_OK : HrSendNotif(folderId, rowId, event, objectType);
    CSUnLock();
    return sc;
}

// Walks the tree with a growing work list: a record whose parent is the current note is appended,
// and a record that is the note itself is reset. Fixed folders are left alone, since the scan
// starts above their slots.
void IMS::RemoveFolderRecords(NoteId noteId)
{
    std::vector<NoteId> gone{noteId};
    // Indexed on purpose: the body appends to `gone`, which may move its storage and would break
    // iterators.
    for (size_t i = 0; i < gone.size(); i++) {
        for (ULONG slot = FOLDER_FIXED_HIGHEST + 1; slot <= m_highestFolder; slot++) {
            FolderRec &rec = m_folderRecs[slot];
            if (!rec.noteId || (rec.noteId != gone[i] && rec.parentNoteId != gone[i]))
                continue;
            // A child is only queued here and is reset when its own turn comes, so its children
            // are found through its note id first. For the note itself the parent's count drops: 2
            // to 1 keeps hasSubfolders, 1 to 0 clears it, and 0 is never decremented. The parent
            // may be a fixed folder, so that search starts at slot 0, and the references must
            // match too because records without a note share id 0.
            if (rec.noteId != gone[i])
                gone.push_back(rec.noteId);
            else
                for (ULONG p = 0; p <= m_highestFolder; p++)
                    if (m_folderRecs[p].noteId == rec.parentNoteId && SameRefs(m_folderRecs[p].own, rec.parent) &&
                        m_folderRecs[p].childCount && --m_folderRecs[p].childCount == 0)
                        m_folderRecs[p].hasSubfolders = FALSE;
            if (rec.noteId == gone[i])
                ResetFolderRec(&rec, false);
        }
    }
}

// Expects the old records to be gone already (RemoveFolderRecords). Only the moved folder itself
// is announced as a new row of `dest`; the folders under it are loaded without a notification of
// their own.
SCODE IMS::ReloadFolder(NoteId noteId, FLDR *dest)
{
    Trace("ReloadFolder");
    if (SCODE sc = LoadFolderTree(noteId))
        return sc;
    for (ULONG slot = FOLDER_FIXED_HIGHEST + 1; slot <= m_highestFolder; slot++) {
        FolderRec &rec = m_folderRecs[slot];
        if (rec.noteId != noteId)
            continue;
        EID *eid = nullptr;
        if (SUCCEEDED(FolderEID(&rec, &eid))) {
            TableChange(dest->Getlpeid(), eid, TABLE_ROW_ADDED, (LONG)eid->own.b - 1, MAPI_FOLDER);
            MAPIFreeBuffer(eid);
        }
        break;
    }
    return S_OK;
}

// The pointer answered leads into the store's own table, so it is not to be freed and describes
// the folder only until that slot is reset.
FolderRec *IMS::FolderRecByNote(NoteId noteId, bool load)
{
    if (!noteId)
        return nullptr;
    // The first pass searches what is loaded; only if that fails, and `load` is set, is the
    // database read and the table searched once more.
    for (int pass = 0; pass < 2; pass++) {
        for (ULONG slot = 1; slot <= m_highestFolder; slot++) {
            FolderRec &rec = m_folderRecs[slot];
            if (rec.noteId == noteId && (rec.own.a || rec.own.b))
                return &rec;
        }
        if (!load || pass || FAILED(LoadFolderTree(noteId)))
            break;
    }
    return nullptr;
}

FolderRec *IMS::FolderRecOf(const EID *eid, bool load)
{
    FolderRec *rec = FindFolderRec(eid);
    return rec ? rec : FolderRecByNote(eid->ownNoteId, load);
}

bool IMS::LocalizeEID(EID *eid, bool load)
{
    if (FIsRoot(eid))
        return true;
    EID folderId = *eid;
    // A message is located through the folder that holds it, so a copy of its identifier is turned
    // into that folder's by moving the parent references into `own`.
    if (FIsMessage(eid)) {
        folderId.type = EID_TYPE_FOLDER;
        folderId.own = eid->parent;
    }
    FolderRec *rec = FolderRecOf(&folderId, load);
    if (!rec)
        return false;
    // Only the folder part of a message's identifier is rewritten; its own references and note id
    // stay.
    if (FIsMessage(eid)) {
        eid->parent = rec->own;
        eid->parentNoteId = rec->parentNoteId;
        return true;
    }
    EID *local = nullptr;
    if (FAILED(FolderEID(rec, &local)))
        return false;
    *eid = *local;
    MAPIFreeBuffer(local);
    return true;
}

SCODE IMS::LoadFolderTree(NoteId noteId)
{
    MCCB *mccb = nullptr;
    StatusWord status = qmcLockMCCB(m_container, &mccb);
    if (status)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    // The folder and every folder under it, parents first, by their titles.
    std::vector<std::pair<std::string, NoteId>> tree;
    std::vector<NoteId> views;
    QSFDbScanNotes(mccb->database, NOTE_CLASS_VIEW, nullptr, CollectView, &views);
    std::string root;
    // Every title is kept until the scan is done, because a subfolder may come before the folder
    // whose title it is matched against.
    std::vector<std::pair<std::string, NoteId>> all;
    for (NoteId id : views) {
        NoteHandle note = 0;
        if (QSFNoteOpen(mccb->database, id, 0, &note))
            continue;
        // Cleared for each note, so an item that is missing reads as empty and not as the previous
        // note's text.
        char title[1024] = "", flags[32] = "";
        QSFItemGetText(note, "$TITLE", title, sizeof title);
        QSFItemGetText(note, "$Flags", flags, sizeof flags);
        QSFNoteClose(note);
        if (!strchr(flags, 'F'))
            continue;
        all.emplace_back(title, id);
        if (id == noteId)
            root = title;
    }
    qmcUnlockMCCB(mccb);
    for (const auto &entry : all)
        if (entry.second == noteId || entry.first.compare(0, root.size() + 1, root + "\\") == 0)
            tree.push_back(entry);
    // Depth is the number of backslashes, so "A" (0) loads before "A\B" (1) and "A\B\C" (2). Equal
    // depths keep the order of the scan.
    std::stable_sort(tree.begin(), tree.end(), [](const auto &a, const auto &b) {
        return std::count(a.first.begin(), a.first.end(), '\\') < std::count(b.first.begin(), b.first.end(), '\\');
    });
    // A folder at the top of the database sits under the IPM subtree.
    for (const auto &entry : tree) {
        std::string path = entry.first;
        if (path.find('\\') == std::string::npos)
            path = std::string("IPM Subtree\\") + path;
        // A failure stops here, and the folders loaded before it stay in the table.
        if ((status = LoadFolderInfo(nullptr, entry.second, path.c_str(), TRUE)) != 0)
            return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    }
    return tree.empty() ? SetErrorStatus(MAPI_E_NOT_FOUND, QMC_ERR_INVALID_ENTRYID) : S_OK;
}
