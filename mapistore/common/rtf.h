// RTF into a message body being built (through rtfimport).
#pragma once

#include <corelib.h>

// Converts the RTF file, or `length` bytes of RTF, and appends the result to
// the body. The core status, or the converter's failure.
CoreStatus AddRTFFile(HCOMPOUND body, const char *rtfPath);
CoreStatus AddRTFBuff(HCOMPOUND body, const char *rtf, uint32_t length);
