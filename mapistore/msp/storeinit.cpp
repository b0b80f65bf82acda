// The store's 17 properties, set once when the store is made, with the
// folder table they name.
#include <mapiutil.h>
#include <string.h>

#include "msp/profile.h"
#include "msp/store.h"

namespace {

// Owns the identifiers for the whole of InitIMSProps, so each early return frees those built so
// far. The property values point into them, which means they must outlive the last SetProps.
struct Built {
    EID *ids[7] = {};  // subtree, outbox, trash, sent, finder, views, common views
    ~Built()
    {
        for (EID *id : ids)
            if (id)
                MAPIFreeBuffer(id);
    }
};

// Nothing is copied: the value points at the caller's bytes, which must stay valid until SetProps
// has run.
SPropValue Binary(ULONG tag, ULONG size, const void *data)
{
    SPropValue v = {};
    v.ulPropTag = tag;
    v.Value.bin.cb = size;
    v.Value.bin.lpb = (BYTE *)data;
    return v;
}

}  // namespace

// The order matters: the property object, the two store keys, the subtree, the database's folders,
// the special folders, and only then the full set, which needs their identifiers and the finished
// folder mask.
SCODE IMS::InitIMSProps(const char *account)
{
    Trace("InitIMSProps");
    SCODE sc = CreateIProp(&IID_IMAPIPropData, m_mem.allocate, m_mem.allocateMore, m_mem.free, nullptr, &m_props);
    if (FAILED(sc)) {
        m_props = nullptr;
        return SetErrorStatus(sc, QMC_ERR_PROFILE_WRITE);
    }
    // The keys every folder record copies must be there before the folders load.
    SPropValue keys[2] = {Binary(PR_STORE_ENTRYID, m_entryIdSize, m_entryId),
                          Binary(PR_STORE_RECORD_KEY, 16, m_resourceUid)};
    if (FAILED(sc = m_props->SetProps(2, keys, nullptr)))
        return SetErrorStatus(sc, QMC_ERR_PROFILE_WRITE);

    Built built;
    FolderRec &subtree = m_folderRecs[SLOT_IPM_SUBTREE];
    // FolderEID builds from the record, so the pair has to be set first. The folders placed under
    // the subtree below name this same {0, 1} as their parent.
    subtree.own = {0, 1};
    if (FAILED(sc = FolderEID(&subtree, &built.ids[0])))
        return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    m_validMask |= 0x01;
    StatusWord status = LoadFolderInfo(nullptr, 0, "IPM Subtree", FALSE);
    if (!status) {
        // The record gets its own copy, since the one in `built` is freed on return. If the
        // allocation fails, the record goes without the key and loading continues.
        EID *instance = nullptr;
        if (SUCCEEDED(m_mem.allocate(sizeof(EID), (void **)&instance))) {
            *instance = *built.ids[0];
            subtree.instanceKey = instance;
        }
        status = InitializeFolderHierarchy();
    }
    if (status)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);

    // The special folders keep their pairs even when the database lacks them;
    // a missing Outbox, search root or views folder is made as a folder.
    struct Fixed {
        ULONG slot, mask;
        const char *name;
        int id;
    };
    // A null name means the folder is not made when absent, and an id of -1 that no identifier is
    // built for it, as with the Inbox. Other ids index `built.ids`.
    const Fixed fixed[] = {{SLOT_INBOX, 0, nullptr, -1},          {SLOT_OUTBOX, 0x04, "($Outbox)", 1},
                           {SLOT_TRASH, 0, nullptr, 2},           {SLOT_SENT, 0, nullptr, 3},
                           {SLOT_FINDER, 0x80, "($Finder)", 4},   {SLOT_VIEWS, 0x20, "($IPMVIEWS)", 5},
                           {SLOT_COMMON_VIEWS, 0x40, "($IPMCOMMONVIEWS)", 6}};
    for (const Fixed &f : fixed) {
        FolderRec &rec = m_folderRecs[f.slot];
        // The second number of a pair is the level: 1 for folders directly under the root {0, 0},
        // 2 for those under the subtree {0, 1}.
        if (f.slot >= SLOT_FINDER) {
            rec.own = {f.slot - 7, 1};
            rec.parent = {0, 0};
        } else {
            rec.own = {f.slot - 2, 2};
            rec.parent = {0, 1};
        }
        // A bit already set in the mask means the folder is there, so it is not made a second
        // time.
        if (f.name && !(m_validMask & f.mask) && (status = LoadFolderInfo(nullptr, 0, f.name, TRUE)) != 0)
            return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
        if (f.id >= 0 && FAILED(sc = FolderEID(&rec, &built.ids[f.id])))
            return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    }
    // Kept by value, because the built identifier does not outlive this method.
    m_outboxId = *built.ids[1];
    // Must come before the mask is stored as PR_VALID_FOLDER_MASK; later changes to the member
    // would not reach the property.
    m_validMask |= 0x20 | 0x40;

    SPropValue values[STORE_PROP_COUNT] = {};
    values[0] = keys[0];
    values[1] = keys[1];
    values[2] = Binary(PR_ENTRYID, m_entryIdSize, m_entryId);
    values[3] = Binary(PR_RECORD_KEY, 16, m_resourceUid);
    values[4].ulPropTag = PR_DISPLAY_NAME_A;
    values[4].Value.lpszA = m_displayName;
    values[5].ulPropTag = PR_OMBRA_ACCOUNT;
    values[5].Value.lpszA = (LPSTR)(account ? account : "");
    values[6].ulPropTag = PR_STORE_SUPPORT_MASK;
    values[6].Value.l = 0x1A9;
    values[7].ulPropTag = PR_OBJECT_TYPE;
    values[7].Value.l = MAPI_STORE;
    values[8] = Binary(PR_IPM_SUBTREE_ENTRYID, sizeof(EID), built.ids[0]);
    values[9].ulPropTag = PR_VALID_FOLDER_MASK;
    values[9].Value.l = (LONG)m_validMask;
    values[10] = Binary(PR_IPM_OUTBOX_ENTRYID, sizeof(EID), built.ids[1]);
    values[11] = Binary(PR_IPM_WASTEBASKET_ENTRYID, sizeof(EID), built.ids[2]);
    values[12] = Binary(PR_IPM_SENTMAIL_ENTRYID, sizeof(EID), built.ids[3]);
    values[13] = Binary(PR_MDB_PROVIDER, sizeof(MAPIUID), &OMBRA_PROVIDER_UID);
    values[14] = Binary(PR_FINDER_ENTRYID, sizeof(EID), built.ids[4]);
    values[15] = Binary(PR_VIEWS_ENTRYID, sizeof(EID), built.ids[5]);
    values[16] = Binary(PR_COMMON_VIEWS_ENTRYID, sizeof(EID), built.ids[6]);
    LPSPropProblemArray problems = nullptr;
    sc = m_props->SetProps(STORE_PROP_COUNT, values, &problems);
    // SetProps can succeed as a whole and still refuse single properties. One refusal fails the
    // creation, whatever `sc` says. The list came from the allocator given to CreateIProp, so it
    // is freed with the matching routine.
    if (problems) {
        m_mem.free(problems);
        return SetErrorStatus(MAPI_E_CALL_FAILED, QMC_ERR_STORE_CALL);
    }
    if (FAILED(sc))
        return SetErrorStatus(sc, QMC_ERR_PROFILE_WRITE);
    // KEEP_OPEN_READWRITE leaves the property object usable for further changes after this save.
    return m_props->SaveChanges(KEEP_OPEN_READWRITE);
}
