// The row records of a table's cache and the source that fills them.
#pragma once

#include <windows.h>
#include <mapix.h>

#include "common/status.h"
#include "corelib.h"

const ULONG MSCACHE_ROWS = 50;
const ULONG ADDRESS_ID_SIZE = 812;

struct MSBinary {
    ULONG cb;
    BYTE *lpb; // owned by the table; null when cb is 0
};

// One row as the cache holds it. Texts are NUL-terminated in the native set and
// cut to their field; the To/Cc/Bcc texts, the binaries and the sender
// identifier are owned by the table (its allocate-buffer routine).
struct _MSCREC {
    char uidHead[16];
    char subject[512];
    char senderName[257];
    char *toText;
    char *ccText;
    char *bccText;
    char messageClass[81];
    FILETIME modified, submitted, delivered;
    ULONG messageFlags, priority, importance, spoolerStatus, msgStatus, messageSize, sensitivity, access;
    MSBinary conversationKey, searchKey, icon, miniIcon, recordKey, instanceKey;
    USHORT deliveryReport, readReceipt;
    BYTE bodyRef[8];
    NoteId noteId;
    ULONG rowNumber;
    char displayName[257];
    ULONG rowId, recipientType, displayType, transportStatus;
    MSBinary senderId;
    ULONG responsibility;
    ULONG addressKind; // 0x3F the product's own mail system, 0x65 unresolved name
    char emailAddress[512];
    ULONG objectType;  // MAPI_MAILUSER or MAPI_DISTLIST
    char addressType[33]; // a foreign recipient's address type; empty: the store's own
};

// Frees what the record owns (with `freeBuffer`) and zeroes it.
void ClearMSCRec(_MSCREC *rec, LPFREEBUFFER freeBuffer);
// Makes `to` (cleared) a copy of `from` with copies of what it owns, made with
// `allocate`; MAPI_E_NOT_ENOUGH_MEMORY leaves `to` cleared.
SCODE CopyMSCRec(_MSCREC *to, const _MSCREC &from, LPALLOCATEBUFFER allocate, LPFREEBUFFER freeBuffer);

// Where a table's rows come from: the mail database for the store's tables, a
// filled list in tests. Statuses are access-layer status words.
class MSRowSource {
public:
    virtual ~MSRowSource() = default;
    // Set by the table for each fill: TRUE when the caller asked for given
    // rows (seeking, searching, one message's row), which read each message
    // whole; FALSE for the 50-row fills of QueryRows.
    BOOL detailed = FALSE;
    // TRUE when the rows come in the order of their sender (or display) name,
    // so that a search may halve the rows; otherwise every row is read.
    virtual BOOL OrderedByName() { return FALSE; }
    // TRUE when the source follows its rows itself and answers again cheaply:
    // the table then recounts at every count and read, not only when told.
    virtual BOOL FollowsItsRows() { return FALSE; }
    // Number of rows of the table.
    virtual StatusWord CountRows(ULONG *count) = 0;
    // Fills up to `wanted` records, the first one being row `position`, reading
    // from `readPos` (derived from the position by the table) and leaving it
    // after the last row read; `*more` tells whether rows follow. Records come
    // cleared; what a fill allocates into them uses the table's routines.
    virtual StatusWord FillRows(ULONG readPos[2], ULONG position, ULONG wanted, _MSCREC *records, ULONG *filled,
                                BOOL *more) = 0;
};
