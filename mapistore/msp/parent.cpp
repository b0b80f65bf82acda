/*
 * Finds the folder above an object by matching the references in its identifier against the
 * store's folder records, builds that folder's identifier and can open it. HrGetParentEID does the
 * search and hands over an allocated identifier, which HrOpenParent passes to the store and then
 * frees. The invalidating functions at the end pass the call on to the object's own code, except
 * the one for attachments, which only traces.
 */
#include "msp/parent.h"

#include "msp/folder.h"
#include "msp/mapibase.h"
#include "msp/messagefactory.h"
#include "msp/store.h"

SCODE HrGetParentEID(IMS *store, const EID *eid, EID **parent)
{
    MapiTrace("HrGetParentEID");
    *parent = nullptr;
    BYTE uid[16];
    store->GetResourceUID(uid);
    if (eid->type == EID_TYPE_MESSAGE) {
        // The message's identifier carries its folder: own reference = the
        // folder's, note ids = the folder's and its parent's.
        const FolderRec *rec = nullptr;
        for (ULONG slot = 0; slot <= store->HighestFolder() && !rec; slot++) {
            const FolderRec *r = store->Folder(slot);
            // Slot 0 is accepted whatever its own.b holds; in a later slot a zero own.b rules the
            // record out.
            if (SameRefs(r->own, eid->parent) && r->noteId == eid->ownNoteId && (slot == 0 || r->own.b))
                rec = r;
        }
        if (!rec)
            return MAPI_E_INVALID_ENTRYID;
        SCODE sc = HrConstructID(uid, EID_TYPE_FOLDER, rec->own, parent);
        if (FAILED(sc))
            return sc;
        (*parent)->parent = rec->parent;
        (*parent)->ownNoteId = rec->noteId;
        (*parent)->parentNoteId = rec->parentNoteId;
        return S_OK;
    }
    if (eid->type <= EID_TYPE_FOLDER2) {
        const FolderRec *rec = nullptr;
        for (ULONG slot = 0; slot <= store->HighestFolder() && !rec; slot++) {
            const FolderRec *r = store->Folder(slot);
            // For a folder the note id compared is parentNoteId, where a message uses ownNoteId.
            if (SameRefs(r->own, eid->parent) && r->noteId == eid->parentNoteId)
                rec = r;
        }
        if (!rec)
            return MAPI_E_INVALID_ENTRYID;
        SCODE sc = HrConstructID(uid, eid->type, rec->own, parent);
        if (FAILED(sc))
            return sc;
        (*parent)->parent = rec->parent;
        (*parent)->ownNoteId = eid->parentNoteId;
        (*parent)->parentNoteId = rec->parentNoteId;
        return S_OK;
    }
    // Other types are not looked up: the result is built from the identifier's own type and
    // reference.
    return HrConstructID(uid, eid->type, eid->own, parent);
}

SCODE HrOpenParent(IMS *store, const EID *eid, ULONG flags, LPUNKNOWN *out)
{
    MapiTrace("HrOpenParent");
    EID *parent = nullptr;
    SCODE sc = HrGetParentEID(store, eid, &parent);
    if (FAILED(sc))
        return sc;
    ULONG type = 0;
    sc = store->OpenEntry(sizeof(EID), (LPENTRYID)parent, nullptr, flags, &type, out);
    // Freed whether or not the entry opened.
    MAPIFreeBuffer(parent);
    return sc;
}

void InvalidateThisFolder(FLDR *folder)
{
    MapiTrace("InvalidateThisFolder");
    folder->Invalidate();
}

void InvalidateThisMessage(LPMESSAGE message)
{
    InvalidateMessageObject(message);
}

void InvalidateThisAttach(void *)
{
    MapiTrace("InvalidateThisAttach");
}
