/*
 * Converts texts between a caller's character set and the internal form through the string manager
 * of the given AppFacet. Converted buffers are given back here, by PCITextOut before it returns
 * and by PCITextIn in its destructor.
 */
#include "pcitext.h"

#include <string.h>

#include "facet.h"

void PCIEmptyOut(AppFacet* app, void* buffer, long size) {
    long term = app ? app->strings.CliNullTermSize() : 1;
    if (buffer && size >= term) memset(buffer, 0, term);
}

_keldstatus PCITextOut(AppFacet* app, const WCHAR* text, void* buffer, long* size) {
    long given = *size;
    long term = app ? app->strings.CliNullTermSize() : 1;
    if (!text || !*text || !app) {
        *size = 0;
        PCIEmptyOut(app, buffer, given);
        return KELD_OK;
    }
    STRMGR& sm = app->strings;
    void* cli = sm.GetCliFromInt(const_cast<WCHAR*>(text), SM_TEMP);
    if (!cli) return KELD_NOMEMORY;
    long bytes = sm.CliByteCount(cli);
    _keldstatus status = KELD_OK;
    if (buffer && bytes + term <= given) {
        memcpy(buffer, cli, bytes + term);
    } else {
        status = KELD_BUFFERSMALL;
        if (buffer && given >= term) {
            // The prefix ends between characters, never inside one.
            long keep = given - term;
            const BYTE* src = static_cast<const BYTE*>(cli);
            // Two-byte characters need an even length: 7 bytes less a 2-byte terminator leave 5,
            // cut to 4.
            if (sm.ClientSet() == RVS_CS_UNICODE) keep &= ~1L;
            // Steps back while the first dropped byte is a UTF-8 continuation byte: for 61 C3 A9
            // with keep at 2, that byte is A9, so keep falls to 1 and only 61 is copied. keep is
            // below bytes here, so src[keep] lies within the text.
            if (sm.ClientSet() == RVS_CS_MULTIBYTE)
                while (keep > 0 && (src[keep] & 0xC0) == 0x80) keep--;
            memcpy(buffer, cli, keep);
            memset(static_cast<BYTE*>(buffer) + keep, 0, term);
        }
    }
    sm.ReleaseCliBuf(cli);
    *size = bytes;
    return status;
}

_keldstatus PCITextOut(AppFacet* app, const WCHAR* text, void* buffer, int* size) {
    long n = *size;
    _keldstatus status = PCITextOut(app, text, buffer, &n);
    *size = (int)n;
    return status;
}

namespace {
WCHAR kEmpty[1] = {0};
}

PCITextIn::PCITextIn(AppFacet* a, const void* t) : app(a), missing(t == nullptr) {
    if (!t) {
        text = kEmpty;
        return;
    }
    if (!app) return;
    text = app->strings.GetIntFromCli(t, SM_TEMP);
    lent = text != nullptr;
}

PCITextIn::~PCITextIn() {
    // kEmpty was never lent, so it must not be released.
    if (lent) app->strings.ReleaseIntBuf(text);
}
