// FLDR: a folder object (IMAPIFolder) over one record of the store's folder
// table: the root, the IPM subtree, a special folder, or a folder or view of
// the mail database. Its properties live in the record; its contents tables
// read the folder's collection; its hierarchy table lists its children.
#pragma once

#include "msp/folderrec.h"
#include "msp/helpers.h"
#include <mapiutil.h>

#include "msp/mapibase.h"

class IMS;
class MSTABLE;

// Own statuses of the folder operations.
enum {
    QMC_ERR_PROPS_MISSING = 61,
    QMC_ERR_TABLE_OP = 62,
    QMC_ERR_COLLISION = 76,
    QMC_ERR_HAS_FOLDERS = 80,
    QMC_ERR_HAS_MESSAGES = 81,
    QMC_ERR_CONTENTS_TABLE = 93,
    QMC_ERR_FOLDER_MISSING = 44,
    QMC_ERR_VIEW = 124,
    QMC_ERR_SPECIAL_FOLDER = 125,
};

const ULONG FOLDER_METHODS = 36;  // IMAPIFolder's operations, for MakeInvalid

class FLDR final : public MapiObject<IMAPIFolder> {
public:
    FLDR(EID *eid, IMS *store, ULONG flags);

    STDMETHODIMP QueryInterface(REFIID iid, void **out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    MAPI_IMAPIPROP_METHODS(override)
    MAPI_IMAPICONTAINER_METHODS(override)
    MAPI_IMAPIFOLDER_METHODS(override)

    IMS *GetStorePtr() const { return m_store; }
    const EID *Getlpeid() const { return m_eid; }
    void SetPtrFolderRec(FolderRec *rec) { m_rec = rec; }
    FolderRec *GetFolderRec() const { return m_rec; }
    NoteId GetFolderNoteId() const { return m_rec ? m_rec->noteId : 0; }
    const char *GetFolderName() const { return m_rec ? m_rec->displayName : nullptr; }
    BOOL GetIsOmbraFolder() const { return m_rec ? m_rec->isFolder : FALSE; }
    ULONG GetcontentCount() const { return m_rec ? m_rec->contentCount : 0; }
    void SetSubFolderProp(BOOL flag)
    {
        if (m_rec)
            m_rec->hasSubfolders = flag;
    }
    const MapiMemRoutines &Mem() const { return m_mem; }
    BOOL IsInvalid() const { return m_invalid; }

    // The number of documents of the folder or view, from the database.
    SCODE CountContents(ULONG *count);
    SCODE IncrementROProps(LONG delta, ULONG tag);
    SCODE IsRead(const EID *message, BOOL *read);
    SCODE InUse(const EID *eid, BOOL *used);
    BOOL IsSpecialFolder(const EID *eid) const;
    SCODE SameStore(FLDR *other, BOOL *same);

    // Folder operations (identifiers from MAPIAllocateBuffer; the caller frees them).
    SCODE NewEID(ULONG type, NoteId noteId, EID **out, BOOL registerChild);
    SCODE FindFirstRef(const EID *parent, EID **child, ULONG *slot);
    SCODE FindNextRef(const EID *parent, EID **child, ULONG *slot);
    SCODE HierarchyEntry(LONG depth, LONG deepest, const EID *eid, LPTABLEDATA data);
    SCODE UpdateRow(LPTABLEDATA data, const EID *eid, BOOL added, LONG depth);
    // One child fewer in this folder's record.
    void ChildGone();
    SCODE InitFolderProperties(ULONG folderType, ULONG contentCount, const char *name, const char *comment,
                               const EID *eid, NoteId noteId);
    SCODE DeleteSubFolder(const EID *eid, ULONG flags, BOOL keepFolder);

    // A change of the folder's rows: its hierarchy table rewrites or drops the
    // child's row, its contents tables recount and tell their sinks.
    void HierarchyChanged(const EID *child, ULONG event);
    void ContentsChanged(const EID *message, ULONG event);
    // The contents tables the folder handed out (each holds a reference on it).
    void ContentsTableGone(MSTABLE *table);

    // From the store's close or the last Release: the folder leaves the store's
    // list; a folder still held answers MAPI_E_INVALID_OBJECT from then on.
    void Invalidate();
    void FinalRelease();

    static void STDAPICALLTYPE ViewRelease(ULONG folder, LPTABLEDATA data, LPMAPITABLE view);

private:
    ~FLDR();
    SCODE FindRef(const EID *parent, EID **child, ULONG *slot, bool unmarkedOnly);
    SCODE CopyBytes(LPSPropValue base, const void *data, ULONG size, LPVOID *out);
    void ClearWalkMarks();
    // Reads a message's PR_MSG_STATUS and, with a mask, writes the bits under it.
    SCODE MessageStatus(ULONG size, LPENTRYID id, const ULONG *newStatus, ULONG mask, ULONG *status);
    // Checks a list of this store's message identifiers into a new note-id
    // table (none twice); the failure is recorded.
    SCODE MessageIds(const ENTRYLIST *list, MemHandle *ids);
    SCODE RemoveFromView(const ENTRYLIST *list, DatabaseHandle db, bool throughStore, bool *partial);
    SCODE CheckValid() { return m_invalid ? (SCODE)MAPI_E_INVALID_OBJECT : S_OK; }

    IMS *m_store;
    EID *m_eid;
    CONS *m_contentsTables = nullptr;
    ULONG m_contentsViews = 0;
    LPTABLEDATA m_hierarchy = nullptr;
    ULONG m_hierarchyViews = 0;
    ULONG m_writable;
    LPMAPISUP m_support;
    ULONG m_unicode = 0;
    MemHandle m_session, m_container;
    FolderRec *m_rec = nullptr;
    BOOL m_invalid = FALSE;
};

// Rebuilds a collection when the database changed since it was read.
CoreStatus RefreshCollection(CollectionHandle collection);

// Makes a folder object for a copy of `eid` (with the store's uid) and
// registers it with the store. MAPI_E_INTERFACE_NOT_SUPPORTED for an
// interface other than IMAPIFolder, IMAPIContainer, IMAPIProp, IUnknown.
SCODE NewFLDR(const EID *eid, IMS *store, LPCIID iid, ULONG flags, FLDR **out);

// The hierarchy-table columns, in order.
struct HierarchyColumns {
    ULONG cValues;
    ULONG aulPropTag[12];
};
extern const HierarchyColumns kHierarchyColumns;
