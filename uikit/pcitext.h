// Texts crossing the control interface: the caller's texts converted into the
// internal form, and internal texts handed out in the caller's character set.
// Each interface object converts with its own connection's record (never with
// whichever record happens to be current), so a panel host in the same process
// or another connection's Disconnect leaves a caller's texts alone.
#pragma once

#include "keld.h"

// Copies `text` (internal form, may be null) into `buffer` of *size bytes in
// `app`'s client set. When it does not fit with its terminator, the buffer gets
// the longest whole-character prefix that leaves room for the terminator, then
// the terminator, and the answer is KELD_BUFFERSMALL; a buffer smaller than the
// terminator is not written at all. *size becomes the whole text's byte count in
// the caller's set; an empty or missing text gives 0 and KELD_OK. KELD_NOMEMORY
// when the conversion cannot get a buffer.
_keldstatus PCITextOut(AppFacet* app, const WCHAR* text, void* buffer, long* size);

// Makes `buffer` of `size` bytes an empty text of `app`'s set: the terminator
// (one or two zero bytes) when it fits, nothing otherwise.
void PCIEmptyOut(AppFacet* app, void* buffer, long size);

// The same into an int-sized size.
_keldstatus PCITextOut(AppFacet* app, const WCHAR* text, void* buffer, int* size);

// A caller's text in the internal form for the life of this object (a lent
// buffer). A null text reads as empty; Missing() tells it was null. Failed()
// when memory ran out or there is no record to convert with.
class PCITextIn {
public:
    PCITextIn(AppFacet* app, const void* text);
    ~PCITextIn();
    PCITextIn(const PCITextIn&) = delete;
    PCITextIn& operator=(const PCITextIn&) = delete;

    WCHAR* get() const { return text; }
    bool Missing() const { return missing; }
    bool Failed() const { return !text; }

private:
    AppFacet* app;
    WCHAR* text = nullptr;
    bool missing;
    bool lent = false;
};
