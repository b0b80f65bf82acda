// The store's 52-byte entry identifiers and the helpers the MAPI objects share
// on them: tests, building and splitting.
#pragma once

#include <windows.h>
#include <mapix.h>
#include <stdint.h>

#include "corelib.h"

// A reference: for a folder its ordinal among the folders of its depth and that
// depth (root 0); for a message its note id and row number.
struct qmcRef {
    uint32_t a;
    uint32_t b;
};

enum EidType : uint32_t {
    EID_TYPE_ROOT = 0,
    EID_TYPE_FOLDER = 1,
    EID_TYPE_FOLDER2 = 2,
    EID_TYPE_STORE = 3,
    EID_TYPE_MESSAGE = 4,
};

#pragma pack(push, 1)
// Entry identifier, little-endian: identifies the store, the object's type and
// where a folder sits in the store's folder hierarchy, so no lookup table is needed.
struct EID {
    uint8_t flags[4];        //  0: zero
    uint8_t storeUid[16];    //  4: the store's resource uid
    uint32_t type;           // 20: EidType
    uint8_t version;         // 24: 1
    uint8_t padding[3];      // 25: zero
    qmcRef own;              // 28: the object's reference
    qmcRef parent;           // 36: the reference of the folder holding it
    NoteId ownNoteId;        // 44: view/folder note of the folder (of its folder, for a message)
    NoteId parentNoteId;     // 48: view/folder note of the folder one level up
};
#pragma pack(pop)
static_assert(sizeof(EID) == 52, "entry identifier is 52 bytes");

const uint8_t EID_VERSION = 1;

BOOL FIsRoot(const EID *eid);
BOOL FIsIPMSubTree(const EID *eid);
BOOL FIsInbox(const EID *eid);
BOOL FIsOutbox(const EID *eid);
BOOL FIsTrash(const EID *eid);
BOOL FIsDraft(const EID *eid);
BOOL FIsFolder(const EID *eid);
BOOL FIsMessage(const EID *eid);
BOOL FIsUnsavedEID(const EID *eid);

// Allocates (MAPIAllocateBuffer; the caller frees) an identifier of `type`
// with `own` as own reference and empty parent reference and note ids. A
// message type is written as a folder: a message's container is a folder.
SCODE HrConstructID(const uint8_t storeUid[16], uint32_t type, qmcRef own, EID **out);

// Splits an identifier; `uidCopy` is a 16-byte copy (MAPIAllocateBuffer; the
// caller frees). `unused1`/`unused2` are always set to 0.
SCODE DeconstructEID(const EID *eid, uint8_t **uidCopy, ULONG *unused1, ULONG *unused2, uint32_t *type,
                     qmcRef *own, qmcRef *parent, NoteId *ownNoteId, NoteId *parentNoteId, uint8_t *version);
