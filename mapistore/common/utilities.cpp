// Text stretches, universal-id texts and icon numbers.
#include "utilities.h"

#include <stdio.h>
#include <string.h>

void qmcTrim(const char *text, uint16_t start, uint16_t length, uint16_t *outStart, uint16_t *outLength)
{
    uint32_t first = start, end = (uint32_t)start + length;
    if (text) {
        while (first < end && text[first] == ' ')
            first++;
        while (end > first && text[end - 1] == ' ')
            end--;
    }
    if (outStart)
        *outStart = (uint16_t)first;
    if (outLength)
        *outLength = (uint16_t)(end - first);
}

void UNIDToString(const UNIVERSALNOTEID *unid, char *output)
{
    if (!output)
        return;
    if (!unid) {
        output[0] = 0;
        return;
    }
    uint32_t w[4];
    memcpy(w, unid, sizeof w);
    snprintf(output, 33, "%08lx%08lx%08lx%08lx", (unsigned long)w[1], (unsigned long)w[0],
             (unsigned long)w[3], (unsigned long)w[2]);
}

namespace {

struct IconName {
    const char *text;
    uint16_t length;
    int32_t icon;
};

const IconName kIconNames[] = {
    {"Document", 8, 0}, {"Category", 8, 1}, {"Person", 6, 2}, {"Group", 5, 3}, {"Attachment", 10, 4},
};

}  // namespace

int32_t GetColumnIconNumber(const void *value, uint16_t type, uint16_t length, BOOL person)
{
    bool found = false;
    int32_t icon = 0;
    if (value) {
        if (type == OMBRA_TYPE_NUMBER && length >= sizeof(double)) {
            double number;
            memcpy(&number, value, sizeof number);
            icon = (int32_t)number;
            found = true;
        } else if (type == OMBRA_TYPE_NUMBER_RANGE && length >= sizeof(RANGE) + sizeof(double)) {
            RANGE range;
            memcpy(&range, value, sizeof range);
            if (range.listEntries || range.rangeEntries) {
                double number;
                memcpy(&number, (const char *)value + sizeof range, sizeof number);
                icon = (int32_t)number;
                found = true;
            }
        } else if (type == OMBRA_TYPE_TEXT) {
            for (const IconName &name : kIconNames)
                if (name.length == length &&
                    CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, name.text, length,
                                   (const char *)value, length) == CSTR_EQUAL) {
                    icon = name.icon;
                    found = true;
                    break;
                }
        }
    }
    if (!found)
        return person ? 2 : 1;
    if (icon > 5 && icon != 58 && icon != 89 && icon != 122 && icon != 124)
        return 0;
    return icon;
}
