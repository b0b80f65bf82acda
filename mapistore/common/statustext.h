// The texts of status words: the store's own message and the core's error.
#pragma once

#include <windows.h>
#include <corelib.h>

#include "status.h"

// Loads the text of the status's own number from `module` into `ownText`
// and the text of its core error (the core's own table) into `coreText`,
// each only when its buffer and size are both given, each translated to the
// native set through the session's table and NUL-terminated (cut at the
// size). A number without a text gives an empty text. 10 when `session` is
// not a session, else 0.
StatusWord GetStatusText(HMODULE module, MemHandle session, StatusWord status, uint16_t ownSize, char *ownText,
                         uint16_t coreSize, char *coreText);
