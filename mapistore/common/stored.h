// Messages stored in a container's mail database.
#pragma once

#include "containers.h"

enum { QMC_ERR_FILED_MESSAGE = 88 };

// Deletes the note `noteId` from the container's database; `reference` is
// only accepted in its place by the argument check. 5 when both are 0, the
// container's lock status, 88 for a message filed under a category, 1 with
// the core error when the note cannot be opened or deleted.
StatusWord RemoveMessage(MemHandle container, NoteId noteId, uint32_t reference);
