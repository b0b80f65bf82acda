// Header items of notes.
#include "headers.h"

#include <string.h>

uint16_t myQSFItemGetTextListEntries(NoteHandle note, const char *name)
{
    if (!name)
        return 0;
    uint16_t type = 0;
    BLOCKID value;
    uint32_t length = 0;
    if (QSFItemInfo(note, name, (uint16_t)strlen(name), nullptr, &type, &value, &length))
        return 0;
    // The value block starts with its type word.
    uint32_t bytes = length >= 2 ? length - 2 : 0;
    if (type == OMBRA_TYPE_TEXT)
        return bytes ? 1 : 0;
    if (type != OMBRA_TYPE_TEXT_LIST || bytes < 2)
        return 0;
    const char *data = (const char *)OSLockBlock(value, nullptr);
    if (!data)
        return 0;
    const char *list = data + 2;
    uint16_t count = ListGetNumEntries(list, FALSE);
    if (count == 1) {
        const char *text;
        uint16_t textLength = 0;
        if (!ListGetText(list, FALSE, 0, &text, &textLength) && !textLength)
            count = 0;
    }
    OSUnlockBlock(value);
    return count;
}
