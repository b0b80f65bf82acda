// Texts handed out to control-interface callers: converted into the caller's
// character set of the current connection and copied into the caller's buffer.
#pragma once

#include "keld.h"

enum PCITextUnit { PCI_TEXT_BYTES, PCI_TEXT_CHARS };

// Copies `text` (internal form, may be null) into `buffer` of *size bytes in the
// current connection's set. When it does not fit with its terminator, the buffer
// gets the longest whole-unit prefix that leaves room for the terminator, then the
// terminator, and the answer is KELD_BUFFERSMALL. *size becomes the whole text's
// length in `unit`s of the caller's set; an empty or missing text gives 0 and
// KELD_OK. KELD_NOMEMORY when the conversion cannot get a buffer.
_keldstatus PCITextOut(const WCHAR* text, void* buffer, long* size, PCITextUnit unit);
