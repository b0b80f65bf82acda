// The note items behind a message's header fields.
#pragma once

#include <corelib.h>

// The entries of a text or text-list item: a text counts 1 unless it is
// empty, a list its entries, except that a list of one empty entry counts 0;
// any other type or a missing item: 0.
uint16_t myQSFItemGetTextListEntries(NoteHandle note, const char *name);
