/*
 * Classifies, builds and splits entry identifiers from their own fields, without asking the
 * database. Well-known folders are recognised by place, that is by their own and parent
 * references. The tests accept a null identifier, which counts as the root, and so as a folder,
 * but as nothing else.
 */
#include "msp/eid.h"

#include <string.h>

#include "msp/mapibase.h"

namespace {
bool RefIs(const qmcRef &r, uint32_t a, uint32_t b)
{
    return r.a == a && r.b == b;
}

// A special folder: its own reference and the IPM subtree (0, 1) as parent.
BOOL IsSpecial(const EID *eid, uint32_t ordinal)
{
    // FIsTrash, for example, looks for own (2, 2) under (0, 1); the same ordinal under another
    // parent is an ordinary folder.
    return eid && RefIs(eid->own, ordinal, 2) && RefIs(eid->parent, 0, 1);
}
}

BOOL FIsRoot(const EID *eid)
{
    MapiTrace("FIsRoot");
    if (!eid || eid->type == EID_TYPE_ROOT)
        return TRUE;
    return eid->type == EID_TYPE_FOLDER && RefIs(eid->own, 0, 0) && RefIs(eid->parent, 0, 0);
}

BOOL FIsIPMSubTree(const EID *eid)
{
    MapiTrace("FIsIPMSubTree");
    return eid && RefIs(eid->own, 0, 1);
}

BOOL FIsInbox(const EID *eid)
{
    MapiTrace("FIsInbox");
    return IsSpecial(eid, 0);
}

BOOL FIsOutbox(const EID *eid)
{
    MapiTrace("FIsOutbox");
    return IsSpecial(eid, 1);
}

BOOL FIsTrash(const EID *eid)
{
    MapiTrace("FIsTrash");
    return IsSpecial(eid, 2);
}

BOOL FIsDraft(const EID *eid)
{
    MapiTrace("FIsDraft");
    return IsSpecial(eid, 4);
}

BOOL FIsFolder(const EID *eid)
{
    MapiTrace("FIsFolder");
    // FIsRoot goes first because it accepts null, so the type is read only from a real identifier.
    return FIsRoot(eid) || eid->type == EID_TYPE_FOLDER || eid->type == EID_TYPE_FOLDER2;
}

BOOL FIsMessage(const EID *eid)
{
    MapiTrace("FIsMessage");
    return eid && eid->type == EID_TYPE_MESSAGE;
}

BOOL FIsUnsavedEID(const EID *eid)
{
    MapiTrace("FIsUnsavedEID");
    // The root's own reference is (0, 0) as well, so ask this of messages only.
    return eid && RefIs(eid->own, 0, 0);
}

SCODE HrConstructID(const uint8_t storeUid[16], uint32_t type, qmcRef own, EID **out)
{
    MapiTrace("HrConstructID");
    *out = nullptr;
    EID *eid = nullptr;
    SCODE sc = MAPIAllocateBuffer(sizeof(EID), (void **)&eid);
    if (sc != S_OK)
        return sc;
    memset(eid, 0, sizeof *eid);
    memcpy(eid->storeUid, storeUid, sizeof eid->storeUid);
    // With own (0, 0), a message type thus yields an identifier that FIsRoot accepts.
    eid->type = type == EID_TYPE_MESSAGE ? EID_TYPE_FOLDER : type;
    eid->version = EID_VERSION;
    eid->own = own;
    *out = eid;
    return S_OK;
}

SCODE DeconstructEID(const EID *eid, uint8_t **uidCopy, ULONG *unused1, ULONG *unused2, uint32_t *type,
                     qmcRef *own, qmcRef *parent, NoteId *ownNoteId, NoteId *parentNoteId, uint8_t *version)
{
    MapiTrace("DeconstructEID");
    *uidCopy = nullptr;
    // The uid copy is the one allocated output; if that fails, the outputs after it stay unset.
    SCODE sc = MAPIAllocateBuffer(sizeof eid->storeUid, (void **)uidCopy);
    if (sc != S_OK)
        return sc;
    memcpy(*uidCopy, eid->storeUid, sizeof eid->storeUid);
    *unused1 = 0;
    *unused2 = 0;
    *type = eid->type;
    *own = eid->own;
    *parent = eid->parent;
    *ownNoteId = eid->ownNoteId;
    *parentNoteId = eid->parentNoteId;
    *version = eid->version;
    return S_OK;
}
