// The string loader and text translation.
#include "internal.h"

#include <cctype>

extern "C" {

uint16_t CORE_API OSLoadString(HMODULE module, uint16_t id, char* buffer, uint16_t size)
{
    if (!buffer || size == 0)
        return 0;
    buffer[0] = 0;
    int length = 0;
    if (module) {
        length = LoadStringA(module, id, buffer, size);
    } else {
        // The core's own tables: the process executable's first (in the client
        // that is the launcher's), then this library's status texts.
        length = LoadStringA(GetModuleHandleA(nullptr), id, buffer, size);
        if (length <= 0)
            length = LoadStringA(core::Self(), id, buffer, size);
    }
    if (length <= 0) {
        buffer[0] = 0;
        return 0;
    }
    return (uint16_t)length;
}

uint16_t CORE_API OSTranslate(uint16_t mode, const char* in, uint16_t length, char* out, uint16_t outSize)
{
    if (!out || outSize == 0)
        return 0;
    uint16_t written = 0;
    for (uint16_t i = 0; in && (length == 0xFFFF ? in[i] != 0 : i < length) && written < outSize - 1; i++) {
        unsigned char c = (unsigned char)in[i];
        if (mode == OS_TRANSLATE_UPPER)
            c = (unsigned char)std::toupper(c);
        else if (mode == OS_TRANSLATE_LOWER)
            c = (unsigned char)std::tolower(c);
        out[written++] = (char)c;
    }
    out[written] = 0;
    return written;
}

}  // extern "C"
