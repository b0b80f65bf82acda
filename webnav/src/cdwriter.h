// The rich-text writer: one converted page written into its note of the web
// database, with doc links to the notes of its link targets.
#pragma once

#include "../libhtml/HTMLFormat.h"

#include "corelib.h"

// The raw HTML of the page being converted (null: none), stored in "HTML_TEXT".
extern const char* raw_html_text;

// Opens the database and the page's note (the stub under its cached
// universal id, else a new note that takes the URL's id) and starts its
// "CD_TEXT" with the default style. On failure everything is closed again.
CoreStatus HTMLDbPrep(const char* path, const char* url, DatabaseHandle* db, NoteHandle* note, HCOMPOUND* compound,
                      uint32_t* style);
// The note a link leads to: the cached ids of the URL, or a new universal id
// (cached as a stub) for a page not retrieved yet. 0 or 13150.
CoreStatus GetLinkTarget(DatabaseHandle db, const char* url, const TIMEDATE* replica, TIMEDATE* targetReplica,
                         UNIVERSALNOTEID* target);
// Writes the page's element list into the note of cached_url (the element
// builder's writer); failures are logged.
void ConvertToCD(HTMLPage* page);
