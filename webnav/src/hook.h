// The open-note hook and the note lookup by URL (exports 2 and 3).
#pragma once

#include "corelib.h"

// Fills a stub document of the web database before the core opens it: for
// the core's open-by-universal-id events, when the note is a stub of the URL
// cache and its URL is not being retrieved already. Answers
// CORE_STS_EM_CONTINUE, or the record's status for an after-notification.
extern "C" CoreStatus __stdcall EventCallback(EMRECORD* record);
// The universal id of the note of `url` (retrieved first when it is no
// finished page); 13154 when the server asked for authentication, 0xFFEA
// when the URL cannot be marked. The middle arguments are not read.
extern "C" CoreStatus __stdcall GetNoteInfoByURL(const char* url, void*, void*, UNIVERSALNOTEID* unid);
