// The rows of a folder's contents table, read from the folder's collection in
// the mail database: the collection's summary columns first, the message
// itself (header, size, recipients) when a caller asks for given rows.
#pragma once

#include "msp/table.h"

class FLDR;

// A contents table (kind 0) or outgoing queue (kind 2) of `folder`; the table
// holds a reference on the folder while it lives and tells it when it goes.
SCODE NewContentsTable(FLDR *folder, ULONG kind, MSTABLE **out);

// The 812-byte address identifier of a sender or recipient row.
enum { ADDRESS_KIND_OMBRA = 0x3F, ADDRESS_KIND_UNRESOLVED = 0x65 };
void BuildAddressId(BYTE id[ADDRESS_ID_SIZE], ULONG entryKind, const char *name, ULONG addressKind,
                    const char *address);
