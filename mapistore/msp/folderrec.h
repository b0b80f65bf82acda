// The store's folder table: one record per folder or view of the mail
// database, in fixed slots for the root, the IPM subtree and the special
// folders, the others after them in the order the database lists them.
#pragma once

#include <windows.h>

#include "msp/eid.h"

const ULONG FOLDER_SLOTS = 75;
const ULONG FOLDER_FIXED_HIGHEST = 10;  // slots 0-10 are the fixed folders

// Fixed slots.
enum {
    SLOT_ROOT = 0,
    SLOT_IPM_SUBTREE = 1,
    SLOT_INBOX = 2,
    SLOT_OUTBOX = 3,
    SLOT_TRASH = 4,
    SLOT_SENT = 5,
    SLOT_DRAFTS = 6,
    SLOT_ALL = 7,
    SLOT_FINDER = 8,
    SLOT_VIEWS = 9,
    SLOT_COMMON_VIEWS = 10,
};

const ULONG RECEIVE_CLASS_SIZE = 80;

#pragma pack(push, 4)
struct FolderRec {
    qmcRef own;            // (ordinal among the parent's children, level)
    qmcRef parent;         // the parent's own reference
    NoteId noteId;         // the view or folder note (0: a special folder the database lacks)
    NoteId parentNoteId;
    ULONG objectType;      // MAPI_FOLDER
    ULONG folderType;      // FOLDER_GENERIC
    ULONG contentCount;    // caches, recomputed on every read
    ULONG unreadCount;
    ULONG access;
    ULONG childCount;
    BOOL receiveFolder;
    BOOL hasSubfolders;
    BOOL isFolder;         // a folder of the database (documents by membership); FALSE for a view
    ULONG walkMark;        // set by the child walks
    BYTE *recordKey;       // 16 bytes
    EID *instanceKey;      // a copy of the folder's identifier, made when first asked for
    EID *parentEntryId;
    ULONG storeEntryIdSize;
    BYTE *storeEntryId;
    BYTE *storeRecordKey;  // 16 bytes
    char *parentName;
    char *displayName;
    char *comment;
    char *receiveClass[5];
};
#pragma pack(pop)

// What a folder's identifier says about it matches this record.
inline bool SameRefs(const qmcRef &a, const qmcRef &b)
{
    return a.a == b.a && a.b == b.b;
}
